#pragma once
#include "server/AttemptLimiter.h"
#include "server/PageExchange.h"
#include "server/PasswordHasher.h"
#include "server/ServiceMetrics.h"
#include "server/ServiceSettings.h"
#include "server/Storage.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

// Every page of the service, as plain functions of a decoded request, so tests can drive them
// without a socket. Bad input gets a clear answer and changes nothing: pages the client reads as
// XML answer 400 with a "fail: ..." text; the account page answers a "fail" status text (its
// caller reads only the text); the log-in page answers its refusal document.
class ServerPages
{
public:
    using Clock = std::function<int64_t()>; // seconds since the Unix epoch

    // metrics, when given, counts the chat tokens handed out.
    ServerPages(Storage& storage, const PasswordHasher& hasher, ServiceSettings settings, Clock clock,
                ServiceMetrics* metrics = nullptr);

    PageResponse Handle(const PageRequest& request);
    // The address links fall back to when a request has no usable Host header; set before serving.
    void SetBoundAddress(const std::string& address) { m_settings.boundAddress = address; }

    // The longest a throttled answer is held back.
    static constexpr int MaxHoldMilliseconds = 2000;

private:
    PageResponse Route(const PageRequest& request);
    PageResponse Login(const PageRequest& request);
    PageResponse Account(const PageRequest& request);
    PageResponse CreateAccount(const PageRequest& request);
    PageResponse ChangePassword(const PageRequest& request);
    PageResponse Directory(const PageRequest& request);
    PageResponse Contacts(const PageRequest& request);
    PageResponse Invitation(const PageRequest& request);
    PageResponse Alerts(const PageRequest& request);
    PageResponse BuildAlerts(int64_t now, const std::string& serviceAddress);
    PageResponse Messages(const PageRequest& request);
    PageResponse TrackClick(const PageRequest& request);
    PageResponse TrackMessage(const PageRequest& request);
    PageResponse AlertHistory(const PageRequest& request);
    PageResponse DataFile(const std::string& folder, const std::string& name);
    PageResponse Health();

    // A new password's own rule and the length minimum; the reason when refused.
    std::optional<std::string> RefuseNewPassword(const std::optional<std::string>& password) const;
    std::string ChatPasswordFor(const UserRecord& user) const;

    std::string LinkHost(const PageRequest& request) const;
    // "http://" + LinkHost: the start of links to this service's own pages.
    std::string ServiceAddress(const PageRequest& request) const;
    // Stored links may name a page of this service by its path alone ("/demo/101/"): they follow
    // the address the service is reached at. Any other link is returned as it is.
    std::string PublicLink(const std::string& link, const PageRequest& request) const;
    static std::string PublicLink(const std::string& link, const std::string& serviceAddress);

    Storage& m_storage;
    const PasswordHasher& m_hasher;
    ServiceSettings m_settings;
    Clock m_clock;
    ServiceMetrics* m_metrics;
    AttemptLimiter m_limiter;

    // Every running client asks for the alert list each minute: the answer is kept for the
    // rest of its second while the data stays the same.
    struct KeptAnswer
    {
        int64_t second = -1;
        int64_t dataVersion = -1;
        std::string serviceAddress;
        PageResponse response;
    };
    std::mutex m_alertsMutex;
    KeptAnswer m_alerts;
};
