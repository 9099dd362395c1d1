#pragma once
#include "markup/MarkupReading.h"

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

// The tray icon's menu. It can be used over D-Bus while a service call waits, so each command
// waits for the call's end. The showing popup's links lead it, so the keyboard reaches them too.
class TrayMenu
{
public:
    explicit TrayMenu(QWidget* owner);
    QMenu* Menu() const { return m_menu; }
    void AddCommand(const char* caption, const char* name, std::function<void()> command);
    void AddSeparator(const char* name);
    // Puts links at the top in place of the ones shown before; follow is called with a link's target.
    void ShowLinks(const std::vector<MarkupLink>& links, const std::function<void(const std::string&)>& follow);

private:
    QWidget* m_owner;
    QMenu* m_menu;
    std::vector<QAction*> m_linkActions;
};
