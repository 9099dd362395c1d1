#pragma once
#include "markup/MarkupPicture.h"

// Images of one size addressed by index ("idx:" + n in markup).
class MarkupImageList
{
public:
    virtual ~MarkupImageList() = default;
    virtual int Count() const = 0;
    virtual int ImageWidth() const = 0;
    virtual int ImageHeight() const = 0;
    // Null when index is out of range.
    virtual const MarkupPicture* Image(int index) const = 0;
};
