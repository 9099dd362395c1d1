/*
 * Maps a position to a section name, testing 5, then 10 to 98, then 99.
 */
#include "server/DirectorySection.h"

std::string DirectorySection(int position)
{
    if (position == 5)
        return "Top UK";
    if (position >= 10 && position <= 98)
        return "Top 10";
    if (position == 99)
        return "My Favorites";
    return "Daubmate Recommends";
}
