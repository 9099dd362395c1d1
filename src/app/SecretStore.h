#pragma once
#include <optional>
#include <string>

// Where secret settings go when the desktop offers a keyring. Values are Windows-1252 texts.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // Answers quickly whether the keyring can be used now; when it cannot, secrets stay in the
    // owner-only settings file.
    virtual bool IsAvailable() = 0;
    // nullopt when nothing is stored under name or the keyring did not answer.
    virtual std::optional<std::string> Lookup(const std::string& name) = 0;
    virtual bool Store(const std::string& name, const std::string& value) = 0;
};
