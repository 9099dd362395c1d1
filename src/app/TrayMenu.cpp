/*
 * Builds the tray popup. Commands are appended in order, and a block of links with a separator
 * sits at the top and is replaced on each ShowLinks. Every handler runs through
 * BlockingWait::RunWhenIdle.
 */
#include "app/TrayMenu.h"

#include "platform/BlockingWait.h"
#include "platform/Codec1252.h"

#include <QMenu>

TrayMenu::TrayMenu(QWidget* owner) : m_owner(owner), m_menu(new QMenu(owner))
{
    m_menu->setObjectName(QStringLiteral("TrayPopup"));
}

void TrayMenu::AddCommand(const char* caption, const char* name, std::function<void()> command)
{
    QAction* action = m_menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    // The command is copied into the handler, so each trigger runs the same function.
    QObject::connect(action, &QAction::triggered, m_owner,
                     [owner = m_owner, command] { BlockingWait::RunWhenIdle(owner, command); });
}

void TrayMenu::AddSeparator(const char* name)
{
    m_menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

void TrayMenu::ShowLinks(const std::vector<MarkupLink>& links, const std::function<void(const std::string&)>& follow)
{
    // deleteLater frees the old link actions only after the current event is done.
    for (QAction* action : m_linkActions) {
        m_menu->removeAction(action);
        action->deleteLater();
    }
    m_linkActions.clear();
    // value(0) returns null for an empty menu, and inserting before null appends, so the links
    // then go at the end.
    QAction* first = m_menu->actions().value(0);
    for (const MarkupLink& link : links) {
        // Doubling & shows the character itself instead of making a mnemonic.
        auto* action = new QAction(Cp1252ToQString(link.Text).replace(QLatin1Char('&'), QLatin1String("&&")), m_owner);
        action->setObjectName(QStringLiteral("PopupLink"));
        QObject::connect(action, &QAction::triggered, m_owner, [owner = m_owner, follow, target = link.Target] {
            BlockingWait::RunWhenIdle(owner, [follow, target] { follow(target); });
        });
        // Each link goes before the old first action, so the links keep their given order above
        // it.
        m_menu->insertAction(first, action);
        m_linkActions.push_back(action);
    }
    if (!m_linkActions.empty())
        m_linkActions.push_back(m_menu->insertSeparator(first));
}
