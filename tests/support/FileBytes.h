#pragma once
#include <string>

// A whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Creates or replaces a file with exactly these bytes.
void WriteFile(const std::string& path, const std::string& bytes);
