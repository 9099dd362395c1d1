#pragma once
class QPalette;
class QWidget;

// The light colours the controls and their markup are designed on: a white window with black
// text, the classic 3-D and info colours. Markup sets its own colours (dark blue site names,
// black message headers), so on a dark desktop theme a control that shows it keeps these
// colours, while the selection colours stay the desktop's, which are made to go together.

// Sets only the designed roles on palette; the others stay as they are.
void SetDesignedColors(QPalette& palette);

// Gives widget the designed roles; its other roles keep following the desktop.
void KeepDesignedColors(QWidget& widget);
