#pragma once
#include "contacts/ConversationLines.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class DesktopOpener;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TMarkupListBox;

// One contact's conversation window. Closing it only hides it; its lines stay for the next
// message to or from the contact.
class Tfrm_IM : public QWidget
{
public:
    // Asks the user for a colour starting from current; nullopt when cancelled.
    using PickColor = std::function<std::optional<ImColor>(ImColor current)>;

    // pictureFolder: the only folder the conversation's "file://" pictures may come from.
    Tfrm_IM(DesktopOpener& opener, const QString& pictureFolder, QWidget* parent = nullptr);

    int ContactIndex = -1;
    ImColor MyColor = ImBlue;
    ImColor ContactColor = ImGreen;

    // Runs the send (the window only collects the input).
    std::function<void(Tfrm_IM&)> OnSend;
    // Runs every time the window is shown.
    std::function<void()> OnFormShow;
    // The colour picker; a QColorDialog unless replaced.
    PickColor ColorPicker;

    void SetContactName(const std::string& userName);
    void AddLine(const std::string& markup);
    // Selects the last line, then clears the selection, which scrolls it into view.
    void ScrollToEnd();
    void ShowToFront();
    // Flashes the caption and the taskbar button once.
    void Flash();

    std::string InputText() const;
    void SetInputText(const std::string& text);
    void ClearInput();

    void inputTxtKeyUp(bool enterKey);
    void btn_sendClick();
    void mcClick();
    void ccClick();

    QLabel* lbl_To = nullptr;
    QLabel* mc = nullptr;
    QLabel* cc = nullptr;
    TMarkupListBox* msgBox = nullptr;
    QPlainTextEdit* inputTxt = nullptr;
    QPushButton* btn_send = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowColors();
};
