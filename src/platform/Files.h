#pragma once
// File system calls the standard library does not cover: private folders, writes that reach the
// disk, files made under a unique name, and who owns or may write a place. Paths are UTF-8.
#include <cstdio>
#include <string>

// A folder only this user can use: an existing one must be a real folder (not a link), owned by
// this user, with no access for anyone else; a missing one is created so. False when the folder
// cannot be made or fails a check: another local user may have planted it.
bool EnsurePrivateFolder(const std::string& path);

// Creates folder and its parents as needed and closes the last level to everyone but its owner.
bool MakeOwnerOnlyFolder(const std::string& folder);

// Makes what was written through the C runtime's file descriptor durable before it is renamed
// into place.
bool FlushToDisk(int descriptor);
bool FlushToDisk(std::FILE* file);
// Makes a rename inside folder durable where the system needs the folder itself flushed.
bool FlushFolderToDisk(const std::string& folder);

// Creates and opens for binary writing a new file named pathTemplate with its trailing "XXXXXX"
// replaced so that the name was free; pathTemplate then holds the name. Null on failure.
std::FILE* CreateUniqueFile(std::string& pathTemplate);

// Creates a new folder named pathTemplate with its trailing "XXXXXX" replaced so that the name
// was free, private to the user; pathTemplate then holds the name. False on failure.
bool CreateUniqueFolder(std::string& pathTemplate);

// Whether the file belongs to the system (root on POSIX): a copy installed by a package manager.
bool OwnedBySystem(const std::string& path);

// Whether this process may create files in the existing folder.
bool CanCreateFilesIn(const std::string& folder);
