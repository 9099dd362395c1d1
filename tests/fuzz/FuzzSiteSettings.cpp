// The stored site and contact values and node texts fed arbitrary bytes. The input's lines are,
// in turn: "SitesOrder", "AlertState", "Contacts", a site ID, a position and a node text.
// Reordering must keep every site exactly once; composing and reading tags must not fail.
#include "contacts/ContactKey.h"
#include "platform/SettingsValues.h"
#include "sites/NodeTag.h"
#include "sites/SiteDirectory.h"
#include "sites/TreeComposer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {
// In-memory settings store: a name never written reads back as an empty string, because the map's
// operator[] inserts one, and every write succeeds, so the loaders below see exactly the fuzzed
// lines.
class FuzzSettings : public SettingsValues
{
public:
    std::string ReadValue(const std::string& name) override { return values[name]; }
    bool WriteValue(const std::string& name, const std::string& text) override
    {
        values[name] = text;
        return true;
    }
    std::map<std::string, std::string> values;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t start = 0;
    // Cuts at most six lines; any text after the sixth line's newline is ignored.
    while (lines.size() < 6) {
        const size_t end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Pads missing lines with empty strings, so "a\nb" becomes {"a", "b", "", "", "", ""} and
    // lines[3] to lines[5] are always there.
    lines.resize(6);

    FuzzSettings settings;
    settings.values["SitesOrder"] = lines[0];
    settings.values["AlertState"] = lines[1];
    settings.values["Contacts"] = lines[2];

    SiteDirectory directory(settings);
    // Three of the six fixed sites share position "99", so the reorder meets ties as well as
    // distinct places.
    const char* positions[] = {"1", "99", "5", "99", "12", "99"};
    for (int i = 0; i < 6; ++i) {
        TSite site;
        site.ID = std::to_string(i + 1);
        site.Position = positions[i];
        directory.Sites.push_back(site);
    }
    // The seventh site's ID and position are fuzzed, so they may be empty, unparsable or a copy of
    // one of "1" to "6".
    TSite extra;
    extra.ID = lines[3];
    extra.Position = lines[4];
    directory.Sites.push_back(extra);

    // IDs are compared as sorted lists, so loading the order may move sites but must not add, drop
    // or duplicate any.
    std::vector<std::string> before;
    for (const TSite& site : directory.Sites)
        before.push_back(site.ID);
    directory.LoadSitesOrder();
    directory.LoadAlertState();
    std::vector<std::string> after;
    for (const TSite& site : directory.Sites)
        after.push_back(site.ID);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after)
        std::abort();

    for (const TreeNodeValue& node : ComposeSitesView(directory.Sites)) {
        (void)ReadNodeTag(node.Text);
        (void)ContactIndexOfNode(node.Text);
    }
    (void)ReadNodeTag(lines[5]);
    // On arbitrary text the index may be -1 or any value above it, never lower.
    const int index = ContactIndexOfNode(lines[5]);
    if (index < -1)
        std::abort();

    std::vector<TContacts> contacts;
    (void)LoadContacts(settings, contacts);
    // Every node composed from the loaded contacts must point inside the contacts list.
    for (const TreeNodeValue& node : ComposeContactsView(contacts)) {
        const int k = ContactIndexOfNode(node.Text);
        if (k >= static_cast<int>(contacts.size()))
            std::abort();
    }
    return 0;
}
