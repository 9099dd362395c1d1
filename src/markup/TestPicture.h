#pragma once
#include "markup/MarkupPicture.h"

#include <string>

// A picture that is only a name and a size, for the test canvas.
class TestPicture : public MarkupPicture
{
public:
    TestPicture(std::string name, int width, int height) : m_name(std::move(name)), m_width(width), m_height(height) {}
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    int m_width;
    int m_height;
};
