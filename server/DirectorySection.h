#pragma once
#include <string>

// The directory section a site's position puts it in, as the client names it: "Top UK" (5),
// "Top 10" (10 to 98), "My Favorites" (99), "Daubmate Recommends" (every other position).
std::string DirectorySection(int position);
