#pragma once
#include "markup/MarkupRect.h"

#include <string>

// What one DrawMarkup call gives back.
struct MarkupResult
{
    // The mouse lies on anchor text (within the text band of its line) or on an image inside an
    // anchor; always false with MeasureOnly.
    bool Hit = false;
    std::string Anchor;      // target of the anchor under the mouse; empty when none
    std::string FocusAnchor; // target of the focused anchor when it was drawn
    int Width = 0;           // widest line, without trailing blanks
    int Height = 0;          // sum of the line heights; at least the font height
    int LinkCount = 0;       // anchors opened while the call ran
    int MouseLink = -1;      // number of the anchor under the mouse (from 1), -1 when none
    MarkupRect HoverRect;    // that anchor's area on the line where it closes
    // The markup named a picture, found or not: what was drawn depends on more than the text,
    // the options and the canvas, since a picture can arrive or change later.
    bool NamedPicture = false;
};
