/*
 * Produces the two texts the command line prints: the fixed help text and a note naming the
 * ignored arguments.
 */
#include "app/ClientCommandLine.h"

std::string ClientHelpText()
{
    return "Usage: daubmate [--version | --help]\n"
           "Daubmate, the bingo companion: alerts from your bingo sites, their directory and a chat with your\n"
           "buddies, from the notification area. It takes no other arguments; Qt's own options (-platform,\n"
           "-display, -style...) apply.\n"
           "\n"
           "  --version  print the version and end\n"
           "  --help     print this text and end\n"
           "\n"
           "In a Wayland session Daubmate runs on XWayland when the session offers it, so that its alert popup\n"
           "keeps its place above the taskbar; QT_QPA_PLATFORM chooses otherwise.\n";
}

std::string IgnoredArgumentsNote(const std::vector<std::string>& arguments)
{
    // With no arguments the note is empty and no prefix is built.
    if (arguments.empty())
        return {};
    std::string note = "daubmate: ignoring";
    // Each argument is single-quoted in order, e.g. {"-x", "y"} gives "...: ignoring '-x' 'y':
    // ...".
    for (const std::string& argument : arguments)
        note.append(" '").append(argument).append("'");
    return note + ": Daubmate takes no arguments (see daubmate --help)";
}
