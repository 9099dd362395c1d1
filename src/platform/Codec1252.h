#pragma once
#include <QString>
#include <string>

// The domain keeps texts as Windows-1252 bytes; widgets speak QString. These two functions are
// the only crossing between them.
QString Cp1252ToQString(const std::string& text);

// Characters that Windows-1252 cannot hold become "?".
std::string QStringToCp1252(const QString& text);
