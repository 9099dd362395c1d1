#pragma once
#include <string>

// Plain text of markup: "<BR>" and "<HR>" become CR LF, "<Z>" ... "</Z>" sections vanish with
// their content, every other tag is removed, an unterminated "<" ends the text; entities stay.
std::string StripMarkup(const std::string& markup);
