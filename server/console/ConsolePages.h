#pragma once
#include "server/AttemptLimiter.h"
#include "server/OperatorActions.h"
#include "server/PageExchange.h"
#include "server/PasswordHasher.h"
#include "server/Storage.h"
#include "server/console/AuditPage.h"
#include "server/console/ConsoleSessions.h"
#include "server/console/ConsoleSettings.h"
#include "server/console/DirectoryPages.h"
#include "server/console/NumbersPage.h"
#include "server/console/PlayerPages.h"
#include "server/console/PublishingPages.h"

#include <functional>
#include <string>

class ServiceMetrics;

// The operator's web console under /admin/: log-in (password, and a one-time code for operators
// who have one) with the same back-off as the players' log-in, sessions that end after an idle
// time, a CSRF token on every form, pages by role (publishers: alerts and messages;
// administrators: everything), and every action in the audit log. Plain functions of a decoded
// request, like the service's pages.
class ConsolePages
{
public:
    using Clock = std::function<int64_t()>;

    // metrics (may be null) counts the alerts published here.
    ConsolePages(Storage& storage, const PasswordHasher& hasher, ConsoleSettings settings, Clock clock,
                 ServiceMetrics* metrics = nullptr);

    PageResponse Handle(const PageRequest& request);

    static constexpr const char* LoginCookieName = "__Host-daubmate-login";

private:
    PageResponse Route(const PageRequest& request);
    PageResponse LoginForm(const PageRequest& request, const std::string& name, const std::string& error, int status);
    PageResponse LogIn(const PageRequest& request);
    PageResponse LogOut(const PageRequest& request, const ConsoleSessionRecord& session, const OperatorRecord& viewer);
    PageResponse Refused(int status, const std::string& title, const std::string& message, const OperatorRecord* viewer,
                         const std::string& csrf);

    Storage& m_storage;
    const PasswordHasher& m_hasher;
    ConsoleSettings m_settings;
    Clock m_clock;
    AttemptLimiter m_limiter;
    ConsoleSessions m_sessions;
    OperatorActions m_actions;
    PublishingPages m_publishing;
    DirectoryPages m_directory;
    NumbersPage m_numbers;
    PlayerPages m_players;
    AuditPage m_audit;
};

// The page label of a console path for the metrics: one of the console's own paths, or
// "/admin/other".
std::string ConsolePageLabel(const std::string& path);
