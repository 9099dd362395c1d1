/*
 * Builds one conversation window at fixed positions: the contact's name, two colour swatches, the
 * markup conversation list, the input box and a Send button. The window does not send anything
 * itself: Enter or the button calls OnSend with the window, and the owner reads InputText and
 * clears the input. Key releases in the input box decide, through ConversationLines::HasText,
 * whether Send is enabled. The swatches call ColorPicker, a QColorDialog unless replaced, and
 * ShowColors repaints both swatches and the input's text colour after each pick. Text passes
 * between Qt and std::string through the Cp1252 conversions.
 */
#include "contacts/Tfrm_IM.h"

#include "markup/MarkupPalette.h"
#include "markup/TMarkupListBox.h"
#include "pictures/PictureLabel.h"
#include "platform/Codec1252.h"

#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {

QColor ToQColor(ImColor color)
{
    // Only the three colour components are used; the alpha channel is dropped.
    return QColor(color.Red, color.Green, color.Blue);
}

std::optional<ImColor> AskColor(QWidget* parent, ImColor current)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(current), parent);
    // QColorDialog returns an invalid colour on cancel, which becomes nullopt so the caller keeps
    // its colour.
    if (!chosen.isValid())
        return std::nullopt;
    return ImColor{chosen.red(), chosen.green(), chosen.blue()};
}

bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

Tfrm_IM::Tfrm_IM(DesktopOpener& opener, const QString& pictureFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName("Tfrm_IM");
    setFixedSize(321, 290);
    // The default picker opens the dialog with this window as its parent.
    ColorPicker = [this](ImColor current) { return AskColor(this, current); };

    auto* header_img = new PictureLabel("dialog_header", this);
    header_img->setObjectName("header_img");
    header_img->setGeometry(0, 0, 321, 33);

    lbl_To = new QLabel(this);
    lbl_To->setObjectName("lbl_To");
    QFont bold = lbl_To->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    lbl_To->setFont(bold);
    lbl_To->setGeometry(8, 38, 250, 18);

    mc = new QLabel(this);
    mc->setObjectName("mc");
    mc->setToolTip("My text color");
    mc->setGeometry(272, 42, 17, 9);
    mc->setCursor(Qt::PointingHandCursor);
    mc->installEventFilter(this);
    mc->setAccessibleName(mc->toolTip());

    cc = new QLabel(this);
    cc->setObjectName("cc");
    cc->setToolTip("Contact's text color");
    cc->setGeometry(296, 42, 17, 9);
    cc->setCursor(Qt::PointingHandCursor);
    cc->installEventFilter(this);
    cc->setAccessibleName(cc->toolTip());
    // The swatches are reached with Tab after the conversation; Space or Enter picks a colour.
    for (QLabel* swatch : {mc, cc})
        swatch->setFocusPolicy(Qt::StrongFocus);

    msgBox = new TMarkupListBox(opener, this, pictureFolder);
    msgBox->setObjectName("msgBox");
    msgBox->setGeometry(8, 60, 305, 169);
    msgBox->ItemHeight = 16;

    inputTxt = new QPlainTextEdit(this);
    inputTxt->setObjectName("inputTxt");
    inputTxt->setGeometry(8, 240, 233, 41);
    inputTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inputTxt->installEventFilter(this);
    // Tab leaves the input for the button and the conversation instead of typing a tab.
    inputTxt->setTabChangesFocus(true);
    inputTxt->setAccessibleName("Message");
    msgBox->setAccessibleName("Conversation");

    btn_send = new QPushButton("Send", this);
    btn_send->setObjectName("btn_send");
    btn_send->setGeometry(248, 248, 65, 25);
    // Send starts disabled; inputTxtKeyUp enables it once the input holds text.
    btn_send->setEnabled(false);
    connect(btn_send, &QPushButton::clicked, this, [this] { btn_sendClick(); });

    // The member defaults MyColor and ContactColor are already set here, so the swatches start
    // with those colours.
    ShowColors();
    // Tab runs from the input to Send, the conversation and then the two swatches.
    setTabOrder(inputTxt, btn_send);
    setTabOrder(btn_send, msgBox);
    setTabOrder(msgBox, mc);
    setTabOrder(mc, cc);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tfrm_IM::SetContactName(const std::string& userName)
{
    setWindowTitle(Cp1252ToQString(userName + " - Conversation"));
    lbl_To->setText(Cp1252ToQString(userName));
}

void Tfrm_IM::AddLine(const std::string& markup)
{
    msgBox->AddItem(markup);
}

void Tfrm_IM::ScrollToEnd()
{
    msgBox->SetItemIndex(msgBox->Count() - 1);
    msgBox->SetItemIndex(-1);
}

void Tfrm_IM::ShowToFront()
{
    // A minimized window is restored first; show alone would leave it minimized.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void Tfrm_IM::Flash()
{
    // The alert lasts 1000 ms.
    QApplication::alert(this, 1000);
}

std::string Tfrm_IM::InputText() const
{
    return QStringToCp1252(inputTxt->toPlainText());
}

void Tfrm_IM::SetInputText(const std::string& text)
{
    inputTxt->setPlainText(Cp1252ToQString(text));
}

void Tfrm_IM::ClearInput()
{
    inputTxt->clear();
    btn_send->setEnabled(false);
}

void Tfrm_IM::inputTxtKeyUp(bool enterKey)
{
    // When HasText finds nothing to send, the box is emptied and Send disabled, so an Enter on it
    // sends nothing.
    if (!ConversationLines::HasText(InputText())) {
        ClearInput();
        return;
    }
    btn_send->setEnabled(true);
    // Enter sends only after the text check has passed.
    if (enterKey)
        btn_sendClick();
}

void Tfrm_IM::btn_sendClick()
{
    // Without an OnSend handler the button does nothing.
    if (OnSend)
        OnSend(*this);
}

void Tfrm_IM::mcClick()
{
    // A cancelled picker returns nullopt and leaves the colour as it was.
    if (const std::optional<ImColor> chosen = ColorPicker(MyColor)) {
        MyColor = *chosen;
        ShowColors();
    }
}

void Tfrm_IM::ccClick()
{
    if (const std::optional<ImColor> chosen = ColorPicker(ContactColor)) {
        ContactColor = *chosen;
        ShowColors();
    }
}

void Tfrm_IM::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window as its close button does: it only hides.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Tfrm_IM::showEvent(QShowEvent* event)
{
    // The base class handles the show before the input takes the focus and OnFormShow runs.
    QWidget::showEvent(event);
    // A shown conversation is ready for typing.
    inputTxt->setFocus(Qt::ActiveWindowFocusReason);
    if (OnFormShow)
        OnFormShow();
}

bool Tfrm_IM::eventFilter(QObject* watched, QEvent* event)
{
    const bool swatch = watched == mc || watched == cc;
    // A swatch is picked by a mouse release or by pressing Enter or Space while it has the focus.
    const bool pick = event->type() == QEvent::MouseButtonRelease ||
                      (event->type() == QEvent::KeyPress && (IsEnter(static_cast<QKeyEvent*>(event)) ||
                                                             static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space));
    if (swatch && pick) {
        if (watched == mc)
            mcClick();
        else
            ccClick();
        // The pick is consumed so the label does nothing more with it.
        return true;
    }
    if (watched == inputTxt) {
        // Enter sends instead of breaking the line; the send runs when the key is released.
        if (event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event)))
            return true;
        // Auto-repeat releases are skipped, so holding Enter does not send again and again; false
        // lets the box still see the release.
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            inputTxtKeyUp(IsEnter(static_cast<QKeyEvent*>(event)));
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tfrm_IM::ShowColors()
{
    const auto swatch = [](ImColor color) {
        // A swatch colour of (255, 0, 0) gives "background-color: #ff0000; border: 1px solid
        // black;".
        return QString("background-color: %1; border: 1px solid black;").arg(ToQColor(color).name());
    };
    mc->setStyleSheet(swatch(MyColor));
    cc->setStyleSheet(swatch(ContactColor));
    // The own colour is written on the light face it was picked on, whatever the desktop's theme.
    QPalette palette = inputTxt->palette();
    // The designed light colours are set first, and the text colour is then replaced by the own
    // colour.
    SetDesignedColors(palette);
    palette.setColor(QPalette::Text, ToQColor(MyColor));
    inputTxt->setPalette(palette);
}
