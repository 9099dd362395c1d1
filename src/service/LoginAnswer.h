#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The log-in document: attributes of the root element. Texts are empty when their attribute
// is missing; "sites" is required and is 0 when the service refused the log-in ("id" is then
// "-1").
struct LoginAnswer
{
    std::string Id;
    std::string Email;
    std::string IRCServer;
    std::string IRCPort;
    std::string IRCPassword;
    int32_t Sites = 0;
    // "IRCTLS" is "1": the chat server takes TLS connections only.
    bool IRCTLS = false;

    bool Refused() const { return Sites == 0; }
};

// nullopt when the answer is not XML (an error answer included) or "sites" is missing or not
// an integer.
std::optional<LoginAnswer> ReadLoginAnswer(const std::string& answer);
