#pragma once
#include <cstdint>
#include <memory>
#include <string>

// Where secret settings go when the desktop offers a keyring. Values are Windows-1252 texts.
class SecretStore
{
public:
    // What a lookup found.
    struct Found
    {
        enum class State
        {
            Value,      // a value is stored (value, written)
            Nothing,    // nothing is stored under the name
            Unreadable, // something may be stored but cannot be read now (locked, no answer)
        };
        State state = State::Nothing;
        std::string value;
        // When it was last written, in seconds since 1970; 0 when unknown.
        int64_t written = 0;
    };

    virtual ~SecretStore() = default;
    // Answers quickly whether the keyring can be used now; when it cannot, secrets stay in the
    // owner-only settings file.
    virtual bool IsAvailable() = 0;
    // May ask the user to unlock the keyring.
    virtual Found Lookup(const std::string& name) = 0;
    virtual bool Store(const std::string& name, const std::string& value) = 0;
    // True when nothing stays stored under name.
    virtual bool Remove(const std::string& name) = 0;
};

// The desktop's own store of secrets: the Secret Service (libsecret) on Linux desktops, the
// Credential Manager on Windows.
std::shared_ptr<SecretStore> DesktopSecretStore();
