#pragma once
#include "accounts/AccountRules.h"

#include <cstddef>
#include <string>

struct BusyAnswer;

// Texts shared by more than one account or referral dialog.
namespace AccountMessages {
// New passwords are refused by the service below this length; the dialogs say so first.
inline constexpr size_t MinPasswordLength = 8;
inline constexpr const char* InvalidEmail = "You have to use a valid email address!";
// A request that got no usable answer (service unreachable or an error status): nothing is
// known to have happened.
inline constexpr const char* AccountNotCreated =
    "Daubmate could not create your account: its system pages did not answer.\rPlease, try again later.";
inline constexpr const char* LoginNotChecked = "Daubmate could not check your username and password: its system "
                                               "pages did not answer.\rPlease, try again later.";
inline constexpr const char* UserNotChanged =
    "Daubmate could not check this user: its system pages did not answer.\rThe user was not changed. Please, try "
    "again later.";
inline constexpr const char* InvitationNotSent =
    "Daubmate could not send your invitation: its system pages did not answer.\rPlease, try again later.";
// The service answered and turned the invitation down (an address or a name it does not take).
inline constexpr const char* InvitationRefused =
    "Daubmate could not send your invitation: it was refused.\rPlease, check the names and the email address.";
inline constexpr const char* LoginNotStored =
    "Daubmate could not save your username and password on this computer.\rPlease, try again.";
inline constexpr const char* PasswordsDiffer = "The two password entries do not match! Please, type your password "
                                               "again.";
// An e-mail field that holds an address among other words, or characters the service refuses.
inline constexpr const char* EmailNotAlone = "You have to use one email address alone, without blanks, & or %!";

// The service is busy or has seen too many attempts: what could not be done, and when to try
// again. what: "create your account", "change your password"...
std::string BusyMessage(const std::string& what, const BusyAnswer& busy);
// A refusal in the service's own words: what failed, then why. Without a reason, the dialog's
// own message for the refusal is shown instead.
std::string RefusalMessage(const std::string& failed, const std::string& reason, const std::string& withoutReason);
// Why a new password is refused before anything is sent.
std::string PasswordProblemMessage(PasswordProblem problem);
// What the new-user dialog says about a name the service would refuse.
inline constexpr const char* UserNameRuleMessage =
    "Your username can have 1 to 20 of these characters:\rletters, digits and  - [ ] \\ ` ^ { } |\rIt cannot start "
    "with a digit or -.";
} // namespace AccountMessages
