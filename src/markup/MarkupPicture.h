#pragma once

// A decoded picture; the canvas that draws it knows its concrete type.
class MarkupPicture
{
public:
    virtual ~MarkupPicture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};
