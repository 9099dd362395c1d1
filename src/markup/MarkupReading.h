#pragma once
#include <functional>
#include <string>
#include <vector>

// What a screen reader reads of a markup text (Windows-1252): the words as the engine draws
// them, entities decoded, tags, hidden tags and hidden sections left out, mnemonic prefixes
// processed, blanks collapsed; and the links with the words each of them shows.
struct MarkupLink
{
    std::string Target;
    // The link's words; the target when it shows none (an image link).
    std::string Text;
};

struct MarkupReading
{
    // One entry per drawn line that shows words.
    std::vector<std::string> Lines;
    std::vector<MarkupLink> Links;

    // The lines joined by blanks: a name for a tree node or a list item.
    std::string OneLine() const;
    // The lines joined by line feeds.
    std::string Text() const;
};

// Says what an "idx:" image shows (by its index); empty when it says nothing.
using MarkupImageText = std::function<std::string(int index)>;

MarkupReading ReadMarkup(const std::string& markup, const MarkupImageText& imageText = {});
