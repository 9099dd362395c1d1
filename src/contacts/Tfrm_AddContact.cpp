/*
 * Builds the Contacts dialog around a ContactSearch object, which holds the lines, the search and
 * the result; the widgets only forward input to it and redraw its lines afterwards. A click or a
 * letter key on the letter strip becomes a horizontal position, so both paths end in
 * Label2MouseUp, which asks ContactSearch::LetterAt for the letter. Picking a list line copies it
 * into the name field, and Add hands that field, converted by QStringToCp1252, to the logic; the
 * dialog is accepted only when Add reports a find. Accept and reject both pass through done, which
 * tells the logic how the run ended, and PickContactKey reads the result after the modal run.
 */
#include "contacts/Tfrm_AddContact.h"

#include "markup/MarkupPalette.h"
#include "pictures/PictureLabel.h"
#include "platform/Codec1252.h"
#include "platform/EnterClicksButton.h"
#include "service/ServicePages.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <utility>

namespace {

// Each letter owns a cell this wide, so letter i starts at x = i * 8: C starts at 16 and Z at 200.
constexpr int LetterWidth = 8;
// The strip's height, used both for the pixmap and for the label that shows it.
constexpr int StripHeight = 16;
// The strip's letters in order; the same text is the label's accessible name.
constexpr const char* Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The letters drawn one per LetterWidth pixels, in navy, so that a position names its letter
// whatever the fixed-pitch font's own advance is.
QPixmap LetterStrip(qreal ratio)
{
    // The pixmap holds ratio times the logical pixels and is then marked with that ratio, so it
    // keeps its 208 x 16 logical size and stays sharp; at ratio 2 it holds 416 x 32 pixels.
    QPixmap strip(QSize(26 * LetterWidth, StripHeight) * ratio);
    strip.setDevicePixelRatio(ratio);
    // A transparent ground lets the label's own filled background show between the letters.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(11);
    fixed.setBold(true);
    painter.setFont(fixed);
    painter.setPen(QColor(0, 0, 128));
    // Each letter is centred in its own 8-pixel cell rather than placed by the font's advance.
    for (int i = 0; i < 26; ++i)
        painter.drawText(QRect(i * LetterWidth, 0, LetterWidth, StripHeight), Qt::AlignCenter,
                         QString(QChar(Letters[i])));
    return strip;
}

} // namespace

Tfrm_AddContact::Tfrm_AddContact(ContactSearch::FetchUsers fetchUsers, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_logic(std::move(fetchUsers), dialogs)
{
    setObjectName("Tfrm_AddContact");
    setWindowTitle("Contacts");
    setFixedSize(257, 353);

    auto* header_img = new PictureLabel("dialog_header", this);
    header_img->setObjectName("header_img");
    header_img->setGeometry(0, 0, 257, 33);

    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label2->setAccessibleName(Letters);
    // The strip is drawn for the dialog's pixel ratio as it is at construction.
    Label2->setPixmap(LetterStrip(devicePixelRatioF()));
    Label2->setCursor(Qt::PointingHandCursor);
    // The label is exactly as wide as the strip, 26 * 8 = 208 pixels, so every position on it
    // falls inside some letter's cell.
    Label2->setGeometry(24, 40, 26 * LetterWidth, StripHeight);
    // The dialog's eventFilter receives the label's mouse releases and key presses.
    Label2->installEventFilter(this);
    // Navy letters stay on a light face on dark themes; from the keyboard a letter key searches.
    KeepDesignedColors(*Label2);
    Label2->setAutoFillBackground(true);
    Label2->setFocusPolicy(Qt::StrongFocus);
    Label2->setAccessibleDescription("Type a letter to list the users whose names begin with it.");

    lb_Contact = new QListWidget(this);
    lb_Contact->setObjectName("lb_Contact");
    lb_Contact->setGeometry(8, 60, 241, 161);
    // The clicked item is turned into its row; the handlers ignore rows outside the list.
    connect(lb_Contact, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { lb_ContactClick(lb_Contact->row(item)); });
    connect(lb_Contact, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { lb_ContactDblClick(lb_Contact->row(item)); });
    lb_Contact->installEventFilter(this);

    edt_Username = new QLineEdit(this);
    edt_Username->setObjectName("edt_Username");
    edt_Username->setGeometry(8, 228, 241, 21);
    edt_Username->installEventFilter(this);

    btn_Add = new QPushButton("Add", this);
    btn_Add->setObjectName("btn_Add");
    btn_Add->setGeometry(96, 256, 75, 25);
    // Neither button becomes the default, so Enter in the name field is handled only by the event
    // filter's add and does not also click a focused default button.
    btn_Add->setAutoDefault(false);
    EnterClicksButton::Install(*btn_Add);
    connect(btn_Add, &QPushButton::clicked, this, [this] { btn_AddClick(); });

    btn_Cancel = new QPushButton("Cancel", this);
    btn_Cancel->setObjectName("btn_Cancel");
    btn_Cancel->setGeometry(176, 256, 75, 25);
    btn_Cancel->setAutoDefault(false);
    EnterClicksButton::Install(*btn_Cancel);
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });

    auto* Label1 = new QLabel("You can write the name of your contact or search on the Daubmate network by clicking "
                              "on its first letter.",
                              this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setGeometry(8, 290, 241, 56);

    // The dialog is centred on the primary screen's free area; without a primary screen it keeps
    // its place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tfrm_AddContact::FormActivate()
{
    // The logic is reset first, so the redrawn list and the focused empty field show its fresh
    // state.
    m_logic.FormActivate();
    ShowLines();
    edt_Username->setFocus();
}

void Tfrm_AddContact::Label2MouseUp(int x)
{
    m_logic.ShowSearching();
    ShowLines();
    // The request blocks; the waiting line must be on screen before it starts.
    repaint();
    // The click's x inside the label picks the letter; the second ShowLines replaces the waiting
    // line with the results.
    m_logic.Search(ContactSearch::LetterAt(x));
    ShowLines();
}

void Tfrm_AddContact::lb_ContactClick(int row)
{
    // currentRow is -1 when no line is current, and such calls do nothing.
    if (row < 0 || row >= lb_Contact->count())
        return;
    edt_Username->setText(lb_Contact->item(row)->text());
}

void Tfrm_AddContact::lb_ContactDblClick(int row)
{
    if (row < 0 || row >= lb_Contact->count())
        return;
    // The click first copies the line into the name field, because Add reads the field and not the
    // list.
    lb_ContactClick(row);
    btn_AddClick();
}

void Tfrm_AddContact::btn_AddClick()
{
    // The logic's answer decides whether the dialog closes; the lines are redrawn either way, for
    // instance to show a message about an unknown name.
    const bool found = m_logic.Add(QStringToCp1252(edt_Username->text()));
    ShowLines();
    // The field is emptied even when the name was not found.
    edt_Username->clear();
    if (found)
        accept();
}

void Tfrm_AddContact::btn_CancelClick()
{
    reject();
}

bool Tfrm_AddContact::event(QEvent* e)
{
    // The base class handles the event first; the checks after it only track activation.
    const bool handled = QDialog::event(e);
    // Losing the focus to no window of ours means another program took it. Coming back from there
    // is no activation from within the application: the chosen letter and its list stay.
    if (e->type() == QEvent::WindowDeactivate && !QApplication::activeWindow())
        m_leftApplication = true;
    // exchange reads the flag and resets it, so only the first activation after coming back from
    // another program skips FormActivate.
    if (e->type() == QEvent::WindowActivate && !std::exchange(m_leftApplication, false))
        FormActivate();
    return handled;
}

bool Tfrm_AddContact::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Label2 && e->type() == QEvent::MouseButtonRelease) {
        // The position is relative to the label, the same origin the letter cells use.
        Label2MouseUp(static_cast<QMouseEvent*>(e)->position().toPoint().x());
        return true;
    }
    if (watched == Label2 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            // A letter key sends the left edge of its cell: Key_D gives (3) * 8 = 24.
            Label2MouseUp((key - Qt::Key_A) * LetterWidth);
            return true;
        }
    }
    // From the keyboard Space picks the current line, as a click does, and Enter adds it, as a
    // double click does.
    if (watched == lb_Contact && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Space) {
            lb_ContactClick(lb_Contact->currentRow());
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            lb_ContactDblClick(lb_Contact->currentRow());
            return true;
        }
    }
    // Enter in the name field adds on release; the event is not consumed, so the field still
    // receives it.
    if (watched == edt_Username && e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            btn_AddClick();
    }
    return QDialog::eventFilter(watched, e);
}

void Tfrm_AddContact::done(int r)
{
    // The logic learns whether the run ended by accepting, and the field is cleared for the next
    // run of the same dialog.
    m_logic.FormCloseQuery(r == QDialog::Accepted);
    edt_Username->clear();
    QDialog::done(r);
}

void Tfrm_AddContact::ShowLines()
{
    // The list is rebuilt from the logic's lines each time; nothing is kept between calls.
    lb_Contact->clear();
    for (const std::string& line : m_logic.Lines())
        lb_Contact->addItem(Cp1252ToQString(line));
}

std::string PickContactKey(const ServicePages& pages, Dialogs& dialogs, QWidget* parent)
{
    Tfrm_AddContact dialog([&pages](const std::string& prefix) { return pages.SearchContacts(prefix); }, dialogs,
                           parent);
    dialog.exec();
    // The result is read after exec has returned, from the logic that done has already informed.
    return dialog.Result();
}
