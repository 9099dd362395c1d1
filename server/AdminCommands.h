#pragma once
#include "server/OperatorActions.h"
#include "server/Storage.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class CommandLineOptions;
class PasswordHasher;

// The operator's commands on a service database (the running server may use it meanwhile):
//   site-set --id ID [--name N] [--site-url U] [--register-url U] [--description-url U]
//            [--position 0..99] [--status N|""] [--hidden yes|no]
//                                                    adds a site (name and position needed) or
//                                                    changes the given fields of one
//   site-remove --id ID
//   site-logo --id ID --file FILE                    a GIF logo into the data folder
//   sites
//   alert-publish --site ID --kind event|tournament|jackpot|deposit|hotnews --text T
//                 [--link URL] --ttl MINUTES
//   alert-clear --site ID --kind KIND
//   alerts                                           the current alerts
//   message-post --text T [--url URL] --ttl MINUTES
//   users                                            never shows password hashes
//   player-disable --id N, player-enable --id N
//   clicks                                           click counts per site and position
//   outbox                                           recorded invitations
//   outbox-sent --through ID                         removes those up to ID (the mailer sent them)
//   operator-add --name N --role publisher|administrator [--totp on]
//                                                    the password is read from stdin
//   operator-set --name N [--role R] [--password] [--totp on|off] [--disabled yes|no]
//                                                    --password reads a new one from stdin
//   operator-remove --name N
//   operators
//   audit                                            the latest operator actions
// Changes are written to the audit log as done from the command line. Listings are
// tab-separated with one header line. Returns the process exit code.
class AdminCommands
{
public:
    // dataDir: where site-logo puts logos; who: the system account running the command, named
    // in the audit log.
    AdminCommands(Storage& storage, const PasswordHasher& hasher, std::istream& in, std::ostream& out,
                  std::ostream& err, int64_t now, std::string dataDir, const std::string& who);

    // args: the command word and its options.
    int Run(const std::vector<std::string>& args);

private:
    int SetSite(const CommandLineOptions& options);
    int SetLogo(const CommandLineOptions& options);
    int ListSites();
    int ListAlerts();
    int ListUsers();
    int ListClicks();
    int ListOutbox();
    int RemoveSent(const CommandLineOptions& options);
    int AddOperator(const CommandLineOptions& options);
    int SetOperator(const CommandLineOptions& options);
    int RemoveOperator(const CommandLineOptions& options);
    int ListOperators();
    int ListAudit();
    // The new password from the first line of stdin; nothing (with the reason told) when unusable.
    std::optional<std::string> ReadPassword();
    int Report(const ActionResult& result);
    int Fail(const std::string& message);

    Storage& m_storage;
    const PasswordHasher& m_hasher;
    std::istream& m_in;
    std::ostream& m_out;
    std::ostream& m_err;
    int64_t m_now;
    OperatorActions m_actions;
    OperatorActor m_actor;
};
