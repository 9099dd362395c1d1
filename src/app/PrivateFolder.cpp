/*
 * Returns the first listed folder that EnsurePrivateFolder accepts, else an empty string.
 */
#include "app/PrivateFolder.h"

std::string FirstPrivateFolder(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        if (EnsurePrivateFolder(folder))
            return folder;
    return {};
}
