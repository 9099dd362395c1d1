/*
 * Handles clicks in the main tree. Link anchors and node tags identify a site by ID, and
 * SiteDirectory's FindSiteIndex resolves that ID. Check boxes update a site's alert flags and
 * write "AlertState". Moves swap adjacent favourites, rebuild the tree and write "SitesOrder".
 * UpdateTreeMenu derives the context menu's state from the selected node's text. A failed write is
 * reported through m_settingsNotStored when a handler is set.
 */
#include "sites/SiteActions.h"

#include "contacts/ContactKey.h"
#include "platform/DesktopOpener.h"
#include "service/QueryEncoding.h"
#include "service/ServicePages.h"
#include "sites/BrowserWindowOpener.h"
#include "sites/NodeTag.h"
#include "sites/SiteDirectory.h"
#include "sites/SiteTree.h"

#include <utility>

SiteActions::SiteActions(Deps deps) : m_deps(deps) {}

void SiteActions::TreeViewAnchorClick(const std::string& anchor)
{
    // Anchors are a three-character kind plus the ID: "l1:abc" looks up site "abc", and an anchor
    // of exactly three characters looks up an empty ID.
    if (anchor.size() < 3)
        return;
    const int index = m_deps.directory.FindSiteIndex(anchor.substr(3));
    if (index < 0)
        return;
    const TSite& site = m_deps.directory.Sites[index];
    const std::string kind = anchor.substr(0, 3);
    if (kind == "l1:" || kind == "l2:") {
        const bool gotoLink = kind == "l1:";
        const std::string url = EncodeQueryString(gotoLink ? site.SiteURL : site.RegisterURL);
        // Goto and Register links go to the desktop browser only if the encoded address is a web
        // page, and the click is tracked even if the desktop could not open it.
        if (!IsWebAddress(url))
            return;
        m_deps.desktop.Open(url);
        m_deps.pages.TrackClick(site.ID, gotoLink ? TrackGotoLink : TrackRegisterLink);
    } else if (kind == "l3:") {
        const std::string url = EncodeQueryString(site.DescriptionURL);
        if (!IsWebAddress(url))
            return;
        // The click counts once the window opens. Modal: the tree stays usable behind it, so
        // nothing of `site` is used after this.
        ShowBrowserWindow(m_deps.browser, m_deps.dialogs, url,
                          [this, id = site.ID] { m_deps.pages.TrackClick(id, TrackBrowseLink); });
    }
}

void SiteActions::TreeViewCheckBoxClick(const std::string& nodeText, bool checked)
{
    const NodeTag tag = ReadNodeTag(nodeText);
    // An untagged node or an unknown ID changes no flag, but AlertState is still written below.
    const int index = tag.Kind != 0 ? m_deps.directory.FindSiteIndex(tag.ID) : -1;
    if (index >= 0) {
        TSite& site = m_deps.directory.Sites[index];
        switch (tag.Kind) {
        case 's':
            site.AlertEvent = checked;
            break;
        case 't':
            site.AlertTournament = checked;
            break;
        case 'j':
            site.AlertJackpot = checked;
            break;
        case 'd':
            site.AlertDeposit = checked;
            break;
        default:
            break;
        }
    }
    if (!m_deps.directory.SaveAlertState() && m_settingsNotStored)
        m_settingsNotStored("AlertState");
}

void SiteActions::TreeViewMouseDown(MouseButton button, const std::function<void()>& pressAsLeft,
                                    const std::function<void()>& openPopup)
{
    if (button != MouseButton::Right)
        return;
    // Order matters: the left press first selects the node under the pointer, so the menu built
    // next reflects that node.
    pressAsLeft();
    openPopup();
}

int SiteActions::SelectedFavourite(const std::optional<std::string>& selectedNodeText) const
{
    // Only a node tagged 'i' whose site is a favourite qualifies; check-box nodes of the same site
    // return -1.
    if (!selectedNodeText)
        return -1;
    const NodeTag tag = ReadNodeTag(*selectedNodeText);
    if (tag.Kind != 'i')
        return -1;
    const int index = m_deps.directory.FindSiteIndex(tag.ID);
    if (index < 0 || !IsFavourite(m_deps.directory.Sites[index]))
        return -1;
    return index;
}

void SiteActions::Exchange(int a, int b)
{
    // Swapping only the vector entries is enough, because the tree is rebuilt from Sites right
    // after, with expansion carried over by position.
    std::swap(m_deps.directory.Sites[a], m_deps.directory.Sites[b]);
    m_deps.tree.RebuildTree(true);
    if (!m_deps.directory.SaveSitesOrder() && m_settingsNotStored)
        m_settingsNotStored("SitesOrder");
}

bool SiteActions::MoveUpClick(const std::optional<std::string>& selectedNodeText)
{
    const int a = SelectedFavourite(selectedNodeText);
    // The site above must also be a favourite, so a favourite never moves above the non-favourites
    // that come first in Sites.
    if (a <= 0 || !IsFavourite(m_deps.directory.Sites[a - 1]))
        return false;
    Exchange(a - 1, a);
    return true;
}

bool SiteActions::MoveDownClick(const std::optional<std::string>& selectedNodeText)
{
    const int a = SelectedFavourite(selectedNodeText);
    // Moving down is bounded only by the end of the list.
    if (a < 0 || a + 1 >= static_cast<int>(m_deps.directory.Sites.size()))
        return false;
    Exchange(a, a + 1);
    return true;
}

TreeMenuState SiteActions::UpdateTreeMenu(const std::optional<std::string>& selectedNodeText) const
{
    TreeMenuState state;
    if (!selectedNodeText)
        return state;
    // Move Up and Move Down are both shown for any favourite, even the first or last, where the
    // click then does nothing.
    if (SelectedFavourite(selectedNodeText) >= 0) {
        state.MoveUpVisible = true;
        state.MoveDownVisible = true;
    }
    // Contact items appear only when the node maps to an index inside contactList.
    const int k = ContactIndexOfNode(*selectedNodeText);
    if (k >= 0 && k < static_cast<int>(m_deps.contactList.size())) {
        const TContacts& contact = m_deps.contactList[k];
        state.ContactIndex = k;
        state.AddBuddyVisible = true;
        state.MessageBuddyCaption = "Send a Message to " + contact.UserName;
        // Messaging is offered only to a contact marked online, but the item stays visible either
        // way.
        state.MessageBuddyEnabled = contact.Online;
        state.MessageBuddyVisible = true;
        state.DeleteBuddyCaption = "Delete " + contact.UserName;
        state.DeleteBuddyVisible = true;
    }
    return state;
}
