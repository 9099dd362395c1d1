#pragma once
#include <cstddef>

// Texts shared by more than one account or referral dialog.
namespace AccountMessages {
// New passwords are refused by the service below this length; the dialogs say so first.
inline constexpr size_t MinPasswordLength = 8;
inline constexpr const char* InvalidEmail = "You have to use a valid email address!";
// Shown in place of a password that must not appear on screen.
inline constexpr const char* MaskedPassword = "********";
// A request that got no usable answer (service unreachable or an error status): nothing is
// known to have happened.
inline constexpr const char* AccountNotCreated =
    "Daubmate could not create your account: its system pages did not answer.\rPlease, try again later.";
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
} // namespace AccountMessages
