#pragma once
#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The parts every account and referral dialog is made of, so they all look alike.
namespace AccountDialogWidgets {

// Fixed size, centred on its owner (or the screen), close button only; returns the column the
// dialog's controls go into, under the title.
QVBoxLayout* SetUpDialog(QDialog* dialog, const QString& caption, const QString& title, int width, int height);

// A caption above an edit field; password fields show "*".
QLineEdit* AddField(QVBoxLayout* column, const QString& label, const char* objectName, bool password = false);

// A button that Enter in a field never starts on its own: the fields decide what Enter does.
// Enter on the button itself presses it.
QPushButton* AddButton(QWidget* parent, const QString& text, const char* objectName);

} // namespace AccountDialogWidgets
