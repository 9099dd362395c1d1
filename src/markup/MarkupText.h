#pragma once
#include <string>
#include <string_view>

// The two text steps of the engine, shared with what reads markup aloud so both see one text.

// The text the engine lays out: entities replaced ("&amp;" becomes the mnemonic "&&"), the
// first "<#" opened, carriage returns as line-end tags, line feeds dropped.
std::string PrepareText(const std::string& text);

// The entities only a run knows ("&nbsp;", "&lt;", "&gt;"), replaced once the run was cut.
void ReplaceRunEntities(std::string_view run, std::string& out);
