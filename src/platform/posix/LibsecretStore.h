#pragma once
#include "platform/SecretStore.h"

#include <string>

// The desktop keyring through the freedesktop Secret Service (libsecret), on the session bus.
class LibsecretStore : public SecretStore
{
public:
    // True when a session bus answers at busAddress within a short wait and a Secret Service
    // runs there or can be started there. An empty address (no session bus) is false at once.
    static bool SecretServiceReachable(const std::string& busAddress);

    // Uses the session bus of DBUS_SESSION_BUS_ADDRESS.
    bool IsAvailable() override;
    Found Lookup(const std::string& name) override;
    bool Store(const std::string& name, const std::string& value) override;
    bool Remove(const std::string& name) override;
};
