/*
 * Builds the version text from an executable's version resource, and answers the two standard
 * options by looking at the first argument only.
 */
#include "platform/ProgramInfo.h"

#include "platform/VersionInfo.h"

std::string VersionText(const std::string& program, const std::string& executablePath)
{
    // An empty path means the running program's own file.
    const std::string file = executablePath.empty() ? OwnExecutablePath() : executablePath;
    const TVersionDescription description = ReadVersionInfo(file);
    std::string text = program;
    if (!description.InternalName.empty())
        text.append(" (").append(description.InternalName).append(")");
    text.append(" ").append(FormatClientVersion(ReadFileVersion(file))).append("\n");
    if (!description.LegalCopyright.empty())
        text.append(description.LegalCopyright).append("\n");
    return text;
}

std::optional<std::string> StandardOptionAnswer(const std::vector<std::string>& args, const std::string& program,
                                                const std::string& helpText)
{
    if (args.empty())
        return std::nullopt;
    // A later argument is never checked, so "x --help" gives nothing.
    if (args[0] == "--version")
        return VersionText(program);
    if (args[0] == "--help")
        return helpText;
    return std::nullopt;
}
