/*
 * Turns control-file folder names into real paths and checks where they lead. ExpandUpdateMacros
 * swaps the four known macros for the folders in UpdateFolders and evens out separators.
 * ConfinedTargetFolder takes an already expanded name, makes it absolute with links resolved, and
 * keeps it only when IsWithin finds it under one of those same four folders. Both functions take
 * the folders as arguments and keep no state between calls.
 */
#include "update/UpdateFolders.h"

#include "platform/Files.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

std::string ExpandUpdateMacros(const std::string& text, const UpdateFolders& folders)
{
    std::string out;
    size_t pos = 0;
    // Each pass copies the text up to the next {...} pair. A '{' with no later '}' ends the loop,
    // and the rest, brace included, is copied as written.
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        const size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
        if (close == std::string::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        std::string name = text.substr(open + 1, close - open - 1);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        // Example on Linux: with app "/home/u/dm/", "{app}\bin" gives "/home/u/dm" plus "\bin".
        // The backslash swap at the end then turns this into "/home/u/dm/bin".
        const std::string* folder = name == "APP"   ? &folders.app
                                    : name == "TMP" ? &folders.temp
                                    : name == "WIN" ? &folders.windows
                                    : name == "PF"  ? &folders.programFiles
                                                    : nullptr;
        if (folder) {
            std::string value = Utf8FromPath(PathFromUtf8(*folder).make_preferred());
            // Trailing separators are cut so that "{APP}\x" yields a single separator. Keeping at
            // least one character leaves a root such as "/" intact.
            while (value.size() > 1 && (value.back() == '/' || value.back() == '\\'))
                value.pop_back();
            out += value;
        } else {
            // An unknown name is copied back with its braces.
            out += text.substr(open, close - open + 1);
        }
        pos = close + 1;
    }
    // Control files are written with Windows' separators; elsewhere names take the system's.
    if constexpr (fs::path::preferred_separator == '/')
        std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace {
bool IsWithin(const std::string& path, const std::string& root)
{
    // An unset folder confines nothing, so an empty root never matches.
    if (root.empty())
        return false;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::absolute(PathFromUtf8(root)), ec);
    if (ec)
        return false;
    // Compared as the file system compares names (on Windows: any case, either separator).
    const std::string inside = ComparablePath(path);
    const std::string folder = ComparablePath(Utf8FromPath(base));
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    // This is a prefix match on a name boundary. Root "/opt/dm" accepts "/opt/dm" and "/opt/dm/x"
    // but not "/opt/dmx". A root that already ends in a separator, such as "/", needs no boundary
    // check.
    return inside.compare(0, folder.size(), folder) == 0 &&
           (inside.size() == folder.size() || separator(folder.back()) || separator(inside[folder.size()]));
}
} // namespace

std::string ConfinedTargetFolder(const std::string& expandedTargetDir, const UpdateFolders& folders)
{
    fs::path dir = PathFromUtf8(expandedTargetDir);
    // A relative name lies under the application folder, or under the current folder when that is
    // unset.
    if (dir.is_relative())
        dir = PathFromUtf8(folders.app.empty() ? "." : folders.app) / dir;
    std::error_code ec;
    // Resolves "..", "." and links, so a name that climbs out or a planted link is caught.
    const fs::path resolved = fs::weakly_canonical(fs::absolute(dir), ec);
    if (ec)
        return {};
    const std::string resolvedText = Utf8FromPath(resolved);
    // Any one of the four roots is enough. The resolved target is returned, not the root that
    // matched.
    for (const std::string* root : {&folders.app, &folders.temp, &folders.windows, &folders.programFiles})
        if (IsWithin(resolvedText, *root))
            return resolvedText;
    return {};
}
