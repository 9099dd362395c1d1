/*
 * Holds count pictures of one size named "idx:" followed by their position, so a canvas record
 * shows which index was drawn. Image gives null for any index outside 0 to Count() - 1.
 */
#pragma once
#include "markup/MarkupImageList.h"
#include "markup/TestPicture.h"

#include <memory>
#include <vector>

// count images of one size named "idx:0", "idx:1", ...
class TestImageList : public MarkupImageList
{
public:
    TestImageList(int count, int width, int height) : m_width(width), m_height(height)
    {
        for (int i = 0; i < count; ++i)
            m_images.push_back(std::make_unique<TestPicture>("idx:" + std::to_string(i), width, height));
    }
    int Count() const override { return static_cast<int>(m_images.size()); }
    int ImageWidth() const override { return m_width; }
    int ImageHeight() const override { return m_height; }
    const MarkupPicture* Image(int index) const override
    {
        return index >= 0 && index < Count() ? m_images[static_cast<size_t>(index)].get() : nullptr;
    }

private:
    int m_width;
    int m_height;
    std::vector<std::unique_ptr<TestPicture>> m_images;
};
