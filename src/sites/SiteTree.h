#pragma once
#include "contacts/ContactPresent.h"
#include "contacts/TContacts.h"
#include "sites/TSite.h"

#include <functional>
#include <string>
#include <vector>

class TreeTarget;

// The main tree's two views and the toolbar switches between them.
class SiteTree
{
public:
    SiteTree(const std::vector<TSite>& sites, std::vector<TContacts>& contactList, TreeTarget& tree);

    // Without a presence source the contacts' Online flags are left as they are.
    void SetContactPresent(ContactPresent contactPresent) { m_contactPresent = std::move(contactPresent); }

    // Refreshes every contact's Online (deleted ones included), then rebuilds the shown view;
    // with keepExpansion the old tree's expansion carries over by node position.
    void RebuildTree(bool keepExpansion);

    // The toolbar buttons: each shows its view with the default expansion.
    void tb_SitesClick();
    void tb_ContactClick();
    // Whether tb_Sites is down (the sites view is shown); tb_Contact is its opposite.
    bool SitesViewShown() const { return m_sitesView; }

private:
    const std::vector<TSite>& m_sites;
    std::vector<TContacts>& m_contactList;
    TreeTarget& m_tree;
    ContactPresent m_contactPresent;
    bool m_sitesView = true;
};
