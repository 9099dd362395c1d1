#pragma once
#include "markup/MarkupPicture.h"

#include <string>

// Pictures named by address ("file://...", "res://..."), one cache per control. A missing entry
// is added and loaded on first use and kept for the cache's life, also when it failed to load.
class PictureCache
{
public:
    virtual ~PictureCache() = default;
    // Null when the address names no picture that may and can be loaded.
    virtual const MarkupPicture* Find(const std::string& address) = 0;
};
