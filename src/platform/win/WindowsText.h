#pragma once
// Text at the edge of the Windows API: our strings are UTF-8, Windows' wide calls take UTF-16.
#include <string>

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
std::string Utf8FromWide(const wchar_t* text);

// The system's message for an error code (GetLastError, WSAGetLastError), without its line end.
std::string SystemErrorText(unsigned long error);
