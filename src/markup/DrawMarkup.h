#pragma once
#include "markup/Canvas.h"
#include "markup/MarkupOptions.h"
#include "markup/MarkupRect.h"
#include "markup/MarkupResult.h"

#include <string>

// Lays out mini-HTML text (Windows-1252) in rect and draws it, measures it or hit-tests it,
// depending on options. The canvas font is the starting and base font; the canvas's font and
// fill colour are as before when the call returns. Nothing survives between calls except what
// the picture cache keeps.
MarkupResult DrawMarkup(Canvas& canvas, const std::string& text, const MarkupRect& rect, const MarkupOptions& options);
