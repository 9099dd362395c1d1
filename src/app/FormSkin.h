#pragma once

class QWidget;

// The look of the main window: a style sheet applied once, when the window is created.
class FormSkin
{
public:
    bool Active() const { return m_active; }
    void Activate(QWidget& window);

private:
    bool m_active = false;
};
