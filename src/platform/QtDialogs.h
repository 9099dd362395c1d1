#pragma once
#include "platform/Dialogs.h"

class QWidget;

// Dialogs shown with QMessageBox, captioned with the application title.
class QtDialogs : public Dialogs
{
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}

    void Error(const std::string& text) override;
    void Information(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void Plain(const std::string& text) override;

private:
    QWidget* m_parent;
};
