#include "app/FormSkin.h"

#include "markup/MarkupPalette.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

namespace {
// Warm yellow and the product's deep blue, as the toolbar and the site names use them. Each
// sheet goes on its own control: a sheet on the whole window would restyle the tree too and
// cost it its branch arrows.
struct Skin
{
    const char* objectName;
    const char* styleSheet;
};
constexpr Skin Skins[] = {
    {"sb_Option", "QToolButton { color: #2C3A81; font-weight: bold; border: 1px solid #EFC652; border-radius: 3px; }"
                  "QToolButton:hover { background: #EFC652; }"},
    {"Label1", "QLabel { color: #2C3A81; }"},
};
constexpr char MenuBarSheet[] = "QMenuBar { background: #2C3A81; color: white; }"
                                "QMenuBar::item:selected { background: #EFC652; color: #2C3A81; }";
} // namespace

void FormSkin::Activate(QWidget& window)
{
    for (const Skin& skin : Skins)
        if (auto* control = window.findChild<QWidget*>(QString::fromLatin1(skin.objectName)))
            control->setStyleSheet(QString::fromLatin1(skin.styleSheet));
    if (auto* menuBar = window.findChild<QMenuBar*>())
        menuBar->setStyleSheet(QString::fromLatin1(MenuBarSheet));
    // The skin's blue texts are drawn on its own light face, whatever the desktop's theme.
    if (auto* main = qobject_cast<QMainWindow*>(&window); main && main->centralWidget()) {
        KeepDesignedColors(*main->centralWidget());
        main->centralWidget()->setAutoFillBackground(true);
    }
    m_active = true;
}
