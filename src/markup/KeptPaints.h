#pragma once
#include "markup/MarkupOptions.h"
#include "markup/MarkupRect.h"
#include "markup/MarkupResult.h"

#include <string>

class QtCanvas;

// DrawMarkup for controls that paint the same texts again and again (tree rows, list items, the
// alert popup): a paint is kept as the painter calls it made and, while its text, rectangle,
// options, canvas font and fill, palette, resolution and painter transform stay the same, those
// calls are made again without laying the markup out. The pixels are the same either way. A paint
// whose markup names a picture is never kept, since the picture can arrive or change later;
// measuring and hit tests go straight to DrawMarkup.
MarkupResult DrawMarkupKept(QtCanvas& canvas, const std::string& text, const MarkupRect& rect,
                            const MarkupOptions& options);
