#pragma once
#include <optional>
#include <string>
#include <vector>

// --version and --help, the same way for every program of ours.

// "<program> (<product>) <version>" and the copyright line, from the version resource of the file at
// executablePath (the running program by default).
std::string VersionText(const std::string& program, const std::string& executablePath = {});

// When the first argument is --version or --help: the text to print on stdout before ending
// with exit code 0. Nothing otherwise, and the program reads its arguments as usual.
std::optional<std::string> StandardOptionAnswer(const std::vector<std::string>& args, const std::string& program,
                                                const std::string& helpText);
