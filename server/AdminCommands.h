#pragma once
#include "server/Storage.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The operator's commands on a service database (the running server may use it meanwhile):
//   site-set --id ID [--name N] [--site-url U] [--register-url U] [--description-url U]
//            [--position 0..99] [--status N|""]      adds a site (name and position needed) or
//                                                    changes the given fields of one
//   site-remove --id ID
//   sites
//   alert-publish --site ID --kind event|tournament|jackpot|deposit|hotnews --text T
//                 [--link URL] --ttl MINUTES
//   alert-clear --site ID --kind KIND
//   alerts                                           the current alerts
//   message-post --text T [--url URL] --ttl MINUTES
//   users                                            never shows password hashes
//   clicks                                           click counts per site and position
//   outbox                                           recorded invitations
//   outbox-sent --through ID                         removes those up to ID (the mailer sent them)
// Listings are tab-separated with one header line. Returns the process exit code.
class AdminCommands
{
public:
    AdminCommands(Storage& storage, std::ostream& out, std::ostream& err, int64_t now);

    // args: the command word and its options.
    int Run(const std::vector<std::string>& args);

private:
    int SetSite(const class CommandLineOptions& options);
    int RemoveSite(const CommandLineOptions& options);
    int ListSites();
    int PublishAlert(const CommandLineOptions& options);
    int ClearAlert(const CommandLineOptions& options);
    int ListAlerts();
    int PostMessage(const CommandLineOptions& options);
    int ListUsers();
    int ListClicks();
    int ListOutbox();
    int RemoveSent(const CommandLineOptions& options);
    int Fail(const std::string& message);

    Storage& m_storage;
    std::ostream& m_out;
    std::ostream& m_err;
    int64_t m_now;
};
