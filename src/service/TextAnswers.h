#pragma once
#include <string>

enum class CreateAccountResult
{
    Created,
    Refused,   // the answer contains "fail"
    NameTaken, // the answer contains "bad username"
    // The request never got an answer (an error answer). Plain reading would take it for
    // Created; report it as a failure instead.
    NetworkError,
};

// Reads the CreateAccount answer: an error answer is NetworkError; otherwise "fail" anywhere
// means Refused, then "bad username" means NameTaken, and anything else (an empty answer
// included) Created.
CreateAccountResult ReadCreateAccountAnswer(const std::string& answer);

// True when the ChangePassword answer contains status="ok" (with the double quotes); an error
// answer never does.
bool ReadChangePasswordAnswer(const std::string& answer);

// The service's words for a refusal: the text of reason="..." in a text answer, control
// characters dropped and cut to a length a message box can show; empty when there is none.
std::string AnswerReason(const std::string& answer);
