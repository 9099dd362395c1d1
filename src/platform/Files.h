#pragma once
// File system calls the standard library does not cover: private folders, writes that reach the
// disk, files made under a unique name, and who owns or may write a place. Paths are UTF-8.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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

// A path from our UTF-8 text and back. A std::string given to std::filesystem is read in the C
// library's code page on Windows, so every path built from text of ours goes through these.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

// A path's form for comparing with another: normalised, and on Windows with one kind of
// separator and no difference of case, as the file system sees them.
std::string ComparablePath(const std::string& path);

// The shared folders of the system that update control files name: the Windows folder and the
// program files folder on Windows; /usr/share and /opt elsewhere.
struct SystemFolders
{
    std::string system;
    std::string programs;
};
SystemFolders CurrentSystemFolders();

// Opens a file by its UTF-8 name with fopen's modes; null on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);
