#pragma once
#include <string>
#include <string_view>
#include <vector>

// Removes every leading and trailing character whose code is 32 or less.
std::string Trim(std::string_view text);

// The value of a hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char ch);

// Splits at each separator; pieces are trimmed and empty pieces dropped.
std::vector<std::string> SplitString(std::string_view text, char separator);
