#pragma once

// Texts shared by more than one account or referral dialog.
namespace AccountMessages {
inline constexpr const char* InvalidEmail = "You have to use a valid email address!";
// Shown in place of a password that must not appear on screen.
inline constexpr const char* MaskedPassword = "********";
inline constexpr const char* AccountNotCreatedOffline =
    "Daubmate system pages are off line, so your account was not created.\rPlease, try again later.";
inline constexpr const char* UserNotChangedOffline =
    "Daubmate system pages are off line, so the user was not changed.\rPlease, try again later.";
inline constexpr const char* InvitationNotSentOffline =
    "Daubmate system pages are off line, so your invitation was not sent.\rPlease, try again later.";
inline constexpr const char* LoginNotStored =
    "Daubmate could not save your username and password on this computer.\rPlease, try again.";
} // namespace AccountMessages
