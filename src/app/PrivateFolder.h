#pragma once
#include <string>
#include <vector>

// A folder only this user can use: an existing one must be a real folder (not a link), owned by
// this user, with no access for anyone else; a missing one is created so (0700). False when the
// folder cannot be made or fails a check: another local user may have planted it.
bool EnsurePrivateFolder(const std::string& path);

// The first of folders that is private (created when missing); empty when none is.
std::string FirstPrivateFolder(const std::vector<std::string>& folders);
