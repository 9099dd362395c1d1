/*
 * Builds the main tree from either the sites or the contacts, depending on which toolbar view is
 * active, and sends the nodes to the tree widget. Both views come from the same RebuildTree.
 * Switching views rebuilds without keeping expansion.
 */
#include "sites/SiteTree.h"

#include "contacts/ContactKey.h"
#include "sites/TreeComposer.h"
#include "sites/TreeTarget.h"

SiteTree::SiteTree(const std::vector<TSite>& sites, std::vector<TContacts>& contactList, TreeTarget& tree)
    : m_sites(sites), m_contactList(contactList), m_tree(tree)
{}

void SiteTree::RebuildTree(bool keepExpansion)
{
    // Expansion has to be read before LoadNodes replaces the nodes, and it matches nodes by
    // position only.
    const std::vector<bool> oldExpanded = keepExpansion ? m_tree.ExpansionStates() : std::vector<bool>();
    // Presence is refreshed before composing, so the contacts view shows current Online flags.
    if (m_contactPresent) {
        for (TContacts& contact : m_contactList)
            contact.Online = m_contactPresent(ContactNick(contact), contact.UserId);
    }
    std::vector<TreeNodeValue> nodes = m_sitesView ? ComposeSitesView(m_sites) : ComposeContactsView(m_contactList);
    if (keepExpansion)
        KeepExpansion(nodes, oldExpanded);
    m_tree.LoadNodes(nodes);
}

void SiteTree::tb_SitesClick()
{
    m_sitesView = true;
    RebuildTree(false);
}

void SiteTree::tb_ContactClick()
{
    m_sitesView = false;
    RebuildTree(false);
}
