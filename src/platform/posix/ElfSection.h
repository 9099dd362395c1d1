#pragma once
#include <optional>
#include <string>

// The bytes of the named section of an ELF file (32 or 64 bit, little endian), or nothing when
// the file is not such a file, is damaged or has no section of that name.
std::optional<std::string> ReadElfSection(const std::string& fileName, const std::string& sectionName);
