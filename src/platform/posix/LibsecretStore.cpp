/*
 * Keeps secret settings in the desktop keyring through libsecret, one item per setting name found
 * by a single "value" attribute. IsAvailable first checks on a private bus connection that a
 * Secret Service is running or can be started, then stops GLib's shared connection from ending the
 * process. Values travel as UTF-8 in the keyring and are turned to and from Windows-1252 at Lookup
 * and Store.
 */
#include "platform/posix/LibsecretStore.h"

#include <libsecret/secret.h>
// Qt after GLib: Qt's "signals" macro would otherwise break the GIO headers.
#include "platform/Codec1252.h"

#include <cstdlib>

namespace {
// A bus that does not answer must not hold up the application for long.
constexpr int BusTimeoutMs = 1000;

const SecretSchema* Schema()
{
    // The only attribute, "value", holds the setting name; the null entry ends the list.
    static const SecretSchema schema = {
        "org.velmora.Daubmate",
        SECRET_SCHEMA_NONE,
        {{"value", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Any failed or timed-out call counts as false, so a silent bus reads as "no owner".
bool CallReturnsTrue(GDBusConnection* connection, const char* method, const char* name)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, BusTimeoutMs, nullptr, &error);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    gboolean result = FALSE;
    g_variant_get(reply, "(b)", &result);
    g_variant_unref(reply);
    return result;
}

bool ServiceActivatable(GDBusConnection* connection, const char* name)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, BusTimeoutMs, nullptr, &error);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    GVariantIter* names = nullptr;
    const gchar* each = nullptr;
    bool found = false;
    g_variant_get(reply, "(as)", &names);
    // Stops at the first match; "&s" borrows each string from the reply, which is freed only after
    // the loop.
    while (!found && g_variant_iter_next(names, "&s", &each))
        found = g_strcmp0(each, name) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

std::string SessionBusAddress()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An unset variable gives empty text, which SecretServiceReachable treats as unreachable.
    return address ? address : "";
}
} // namespace

bool LibsecretStore::SecretServiceReachable(const std::string& busAddress)
{
    if (busAddress.empty())
        return false;
    GError* error = nullptr;
    // A private connection of its own, so closing it below does not touch the shared session
    // connection that libsecret uses.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        g_clear_error(&error);
        return false;
    }
    const char* service = "org.freedesktop.secrets";
    // A service that is not running yet still counts when the bus can start it on demand.
    const bool reachable =
        CallReturnsTrue(connection, "NameHasOwner", service) || ServiceActivatable(connection, service);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    return reachable;
}

bool LibsecretStore::IsAvailable()
{
    if (!SecretServiceReachable(SessionBusAddress()))
        return false;
    // libsecret shares GLib's session bus connection, which by default ends the process when the
    // bus goes away; a settings store must never do that.
    GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!shared)
        return false;
    g_dbus_connection_set_exit_on_close(shared, FALSE);
    g_object_unref(shared);
    return true;
}

SecretStore::Found LibsecretStore::Lookup(const std::string& name)
{
    using State = Found::State;
    GError* error = nullptr;
    GHashTable* attributes = secret_attributes_build(Schema(), "value", name.c_str(), nullptr);
    // Unlocking may prompt the user; a dismissed prompt leaves the item locked.
    GList* items = secret_service_search_sync(
        nullptr, Schema(), attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &error);
    g_hash_table_unref(attributes);
    // SEARCH_ALL above returns every match, not only the first; on any error the keyring's
    // contents are unknown, so the answer is Unreadable rather than Nothing.
    if (error) {
        g_clear_error(&error);
        return {State::Unreadable, {}, 0};
    }
    // Several items (left by other versions) count as one: the newest.
    SecretItem* newest = nullptr;
    for (GList* each = items; each; each = each->next) {
        auto* item = static_cast<SecretItem*>(each->data);
        // Strictly greater keeps the earlier item when two have equal times.
        if (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest))
            newest = item;
    }
    Found found{State::Nothing, {}, 0};
    if (newest) {
        // A locked item is not asked for its secret; with no secret the result is Unreadable,
        // never Nothing, so a stored value is not mistaken for an absent one.
        SecretValue* secret = secret_item_get_locked(newest) ? nullptr : secret_item_get_secret(newest);
        if (!secret) {
            found.state = State::Unreadable;
        } else {
            // The keyring holds UTF-8; our texts are Windows-1252.
            found.state = State::Value;
            found.value = QStringToCp1252(QString::fromUtf8(secret_value_get_text(secret)));
            found.written = static_cast<int64_t>(secret_item_get_modified(newest));
            secret_value_unref(secret);
        }
    }
    g_list_free_full(items, g_object_unref);
    return found;
}

bool LibsecretStore::Store(const std::string& name, const std::string& value)
{
    GError* error = nullptr;
    const QByteArray utf8 = Cp1252ToQString(value).toUtf8();
    // The item's label in the keyring: the setting name after "Daubmate ".
    const std::string label = "Daubmate " + name;
    const gboolean stored =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), utf8.constData(), nullptr,
                                   &error, "value", name.c_str(), nullptr);
    // The error is released whatever happened; stored alone is the answer.
    g_clear_error(&error);
    return stored;
}

bool LibsecretStore::Remove(const std::string& name)
{
    GError* error = nullptr;
    // False without an error only means there was nothing to remove.
    secret_password_clear_sync(Schema(), nullptr, &error, "value", name.c_str(), nullptr);
    // So clearing a name that has no item returns true, matching SecretStore::Remove: nothing
    // stays stored.
    const bool removed = error == nullptr;
    g_clear_error(&error);
    return removed;
}

std::shared_ptr<SecretStore> DesktopSecretStore()
{
    return std::make_shared<LibsecretStore>();
}
