#include "app/FormSkin.h"

#include <QWidget>

namespace {
// Warm yellow and the product's deep blue, as the toolbar and the site names use them.
constexpr char StyleSheet[] = R"(
QMenuBar { background: #2C3A81; color: white; }
QMenuBar::item:selected { background: #EFC652; color: #2C3A81; }
QToolButton#sb_Option { color: #2C3A81; font-weight: bold; border: 1px solid #EFC652; border-radius: 3px; }
QToolButton#sb_Option:hover { background: #EFC652; }
QLabel#Label1 { color: #2C3A81; }
)";
} // namespace

void FormSkin::Activate(QWidget& window)
{
    window.setStyleSheet(QString::fromLatin1(StyleSheet));
    m_active = true;
}
