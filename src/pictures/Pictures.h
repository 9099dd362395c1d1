#pragma once
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

// The client's own pictures: hand-drawn SVG files, compiled into the program as resources and
// rendered sharp at any device pixel ratio. Where the SVG renderer is not available (Windows),
// the build renders them beforehand at the ratios of PrerenderedRatios and the nearest is scaled.
//
// Names and the logical sizes they are drawn for (width x height):
//   daubmate                     256 x 256  application icon (large sizes)
//   daubmate_16                   16 x 16   application icon drawn for the tray and title bars
//   banner                       265 x 33   main window banner (header_img, stretched)
//   toolbar_sites                 36 x 103  tb_Sites
//   toolbar_contacts              36 x 103  tb_Contact
//   toolbar_add                   36 x 103  tb_Add
//   iconbank_00 ... iconbank_12   16 x 16   icon bank, see IconBank()
//   splash_header                377 x 50   start-up window, across the top at (0, 0)
//   splash_side                  110 x 104  start-up window, under the header at (0, 50)
//   dialog_header                257 x 33   dialog banner across the top
//   dialog_side                   80 x 200  dialog side strip, left edge under the banner
namespace Pictures {

inline constexpr int IconBankCount = 13;
inline constexpr int IconBankExtent = 16; // every icon bank image is 16 x 16 logical pixels

// Makes the ":/pictures/..." resources available. Every function below calls it; call it
// directly only to open the resource files by path before using anything else here.
void EnsureResources();

// Every picture name, in the order of the table above.
QStringList Names();

// The size a picture is drawn for (its view box); an invalid size for a name not in Names().
QSize DesignSize(const QString& name);

// Whether name is one of Names(): only our own names reach the resource system.
bool IsKnown(const QString& name);

// The device pixel ratios pictures are rendered at beforehand where they cannot be at run time,
// and the resource name of each rendering: ":/pictures/<name>@<ratio>x.png".
inline constexpr qreal PrerenderedRatios[] = {1.0, 1.25, 1.5, 2.0};
QString PrerenderedPath(const QString& name, qreal ratio);
// Whether this build holds those renderings rather than the SVG drawings (":/pictures/<name>.svg").
bool Prerendered();

// The picture stretched to logicalSize, rendered with logicalSize x devicePixelRatio device
// pixels and tagged with that ratio. A null pixmap for a name not in Names(), an empty size or a
// ratio that is not positive.
QPixmap Picture(const QString& name, QSize logicalSize, qreal devicePixelRatio);
QImage PictureImage(const QString& name, QSize logicalSize, qreal devicePixelRatio);

// The application icon: the small hand-tuned drawing up to 20 device pixels, the large one above,
// each rendered at the size and device pixel ratio it is shown at.
QIcon AppIcon();

// The picture as an icon rendered at the size and device pixel ratio it is shown at.
QIcon Icon(const QString& name);

// Icon bank image index (0 to 12) as a 16 x 16 logical image; a null image for any other index.
//   0, 1   exclamation mark, plain and on a yellow star
//   2, 3   circular "CM" symbol, grey and green
//   4, 5   face, grey (contact off-line) and green (on-line)
//   6, 7   jackpot: a gold pound coin, and the pound sign on a yellow star
//   8, 9   letter T, plain and on a yellow star
//   10, 11 letter S, plain and on a yellow star
//   12     "NEW" badge
QImage IconBankImage(int index, qreal devicePixelRatio);

// All 13 icon bank images in index order.
std::vector<QPixmap> IconBank(qreal devicePixelRatio);

} // namespace Pictures
