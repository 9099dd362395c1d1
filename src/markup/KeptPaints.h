#pragma once
#include "markup/MarkupOptions.h"
#include "markup/MarkupRect.h"
#include "markup/MarkupResult.h"

#include <string>

class QtCanvas;

// DrawMarkup for controls that paint the same texts again and again (tree rows, list items, the
// alert popup): a paint is kept as the painter calls it made and, while its text, rectangle,
// options, canvas font and fill, palette, resolution and painter transform stay the same, those
// calls are made again without laying the markup out. On an image target (a widget's backing
// store) the pixels such a repeat leaves are kept too, with those it found, and copied back when
// the target holds the same pixels beneath again (see KeptPixels.h): blending the glyphs is most
// of what a repeat costs. The pixels are the same either way. A paint whose markup names a
// picture is never kept, since the picture can arrive or change later; measuring and hit tests go
// straight to DrawMarkup.
//
// Kept pixels take twice the area the paint touches, four bytes a pixel at the target's
// resolution (about 20-30 KB a tree row, 100-200 KB an alert popup), and go with their paint;
// all kept paints start afresh past 256 of them or 4 MB of pixels, and no more than 8 MB is
// ever kept.
MarkupResult DrawMarkupKept(QtCanvas& canvas, const std::string& text, const MarkupRect& rect,
                            const MarkupOptions& options);
