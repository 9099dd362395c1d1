/*
 * Reads and writes whole files in binary mode, so bytes such as line endings pass through
 * unchanged on every platform.
 */
#include "support/FileBytes.h"

#include <fstream>
#include <sstream>

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
