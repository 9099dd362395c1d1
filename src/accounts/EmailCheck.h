#pragma once
#include <string>

// True when an e-mail address appears somewhere in text (other words around it are allowed; the
// caller then uses the whole text as the address).
bool PassesEmailCheck(const std::string& text);
