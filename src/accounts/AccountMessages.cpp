/*
 * Builds the texts the account dialogs show: a busy-service notice, a refusal in the service's own
 * words, and the reason a new password is refused. Each returns a std::string ready for a message
 * box, with "\r" separating its lines.
 */
#include "accounts/AccountMessages.h"

#include "service/BusyAnswer.h"

namespace AccountMessages {

std::string BusyMessage(const std::string& what, const BusyAnswer& busy)
{
    return "Daubmate could not " + what + " now: the service is " + BusyText(busy) + ".";
}

std::string RefusalMessage(const std::string& failed, const std::string& reason, const std::string& withoutReason)
{
    if (reason.empty())
        return withoutReason;
    // With failed "Error trying to create your new account." and reason "bad name", the box shows
    // the first sentence, then "Daubmate says: bad name." on its own line.
    return failed + "\rDaubmate says: " + reason + ".";
}

std::string PasswordProblemMessage(PasswordProblem problem)
{
    switch (problem) {
    case PasswordProblem::None:
        // None has nothing to say, so it gives an empty string.
        return {};
    case PasswordProblem::Empty:
        return "Your password cannot be empty!";
    case PasswordProblem::TooLong:
        // With MaxPasswordLength at 128 this reads "at most 128 characters!".
        return "Your password can have at most " + std::to_string(MaxPasswordLength) + " characters!";
    case PasswordProblem::ControlCharacter:
        return "Your password cannot contain control characters!";
    case PasswordProblem::QueryBreaking:
        return "You cannot use the characters & and % in your password: they would not reach Daubmate as you typed "
               "them!";
    case PasswordProblem::Separator:
        return "You cannot use the character ; in your password!";
    case PasswordProblem::BlankAtEnd:
        return "Your password cannot begin or end with a blank!";
    }
    // Reached only by a value that names none of the cases; it gets an empty message.
    return {};
}

} // namespace AccountMessages
