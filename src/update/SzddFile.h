#pragma once
#include <optional>
#include <string>

// Expands the "SZDD" compressed file source into target (replaced only when complete).
// Fails on anything that is not a whole SZDD file, including a truncated one.
bool ExpandSzdd(const std::string& source, const std::string& target);

// The name the file's header stores: a last "_" of the compressed name replaced by the
// header's missing character. Nothing when the file is no SZDD file.
std::optional<std::string> SzddExpandedName(const std::string& source);
