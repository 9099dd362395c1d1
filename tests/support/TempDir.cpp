/*
 * Makes a uniquely named folder under the system's temporary directory, throwing when it cannot,
 * and removes it with all its contents on destruction.
 */
#include "support/TempDir.h"

#include "platform/Files.h"

#include <filesystem>
#include <stdexcept>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "daubmate-test-XXXXXX").string();
    if (!CreateUniqueFolder(pattern))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Errors are swallowed so that destruction never throws.
    std::filesystem::remove_all(m_path, ec);
}
