#pragma once
#include "markup/MarkupPicture.h"

#include <string>

// Pictures named by a plain name (no ":") in markup.
class PictureContainer
{
public:
    virtual ~PictureContainer() = default;
    virtual const MarkupPicture* Find(const std::string& name) const = 0;
};
