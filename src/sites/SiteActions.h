#pragma once
#include "contacts/TContacts.h"
#include "sites/TreeMenuState.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class BrowserWindowOpener;
class DesktopOpener;
class Dialogs;
class ServicePages;
class SiteDirectory;
class SiteTree;

// The behaviour of the main tree in the sites view: links with click tracking, alert check
// boxes, Move Up / Move Down of favourites and the context menu's items.
class SiteActions
{
public:
    struct Deps
    {
        SiteDirectory& directory;
        SiteTree& tree;
        const std::vector<TContacts>& contactList;
        const ServicePages& pages;
        DesktopOpener& desktop;
        BrowserWindowOpener& browser;
        // Tells why the browser window could not open.
        Dialogs& dialogs;
    };

    enum class MouseButton
    {
        Left,
        Right,
        Middle,
    };

    explicit SiteActions(Deps deps);

    // Told the settings value ("AlertState" or "SitesOrder") that could not be stored after a change.
    void SetSettingsNotStored(std::function<void(const std::string& valueName)> handler)
    {
        m_settingsNotStored = std::move(handler);
    }

    // A link of a site's link line: "l1:" Goto, "l2:" Register, "l3:" Browse, then the site ID.
    // Anchors of unknown sites, and addresses that are not web pages, are ignored.
    void TreeViewAnchorClick(const std::string& anchor);
    // The tree already toggled the box; checked is its new state. Always writes "AlertState".
    void TreeViewCheckBoxClick(const std::string& nodeText, bool checked);
    // Only a right press is handled: passed to the tree as a left press at the same point
    // (selects, toggles a check box or follows a link there), then the context menu opens.
    static void TreeViewMouseDown(MouseButton button, const std::function<void()>& pressAsLeft,
                                  const std::function<void()>& openPopup);
    // Exchange a favourite with the one above / below it, rebuild keeping expansion and write
    // "SitesOrder". True when a move was made (no node is selected afterwards).
    bool MoveUpClick(const std::optional<std::string>& selectedNodeText);
    bool MoveDownClick(const std::optional<std::string>& selectedNodeText);
    // The context menu's items for the selected node (none: nullopt).
    TreeMenuState UpdateTreeMenu(const std::optional<std::string>& selectedNodeText) const;

private:
    int SelectedFavourite(const std::optional<std::string>& selectedNodeText) const;
    void Exchange(int a, int b);

    Deps m_deps;
    std::function<void(const std::string& valueName)> m_settingsNotStored;
};
