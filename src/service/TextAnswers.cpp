/*
 * Reads the plain-text answers by substring search: account creation, password change, and a
 * refusal reason shown to the user.
 */
#include "service/TextAnswers.h"

#include "service/HttpTransport.h"

CreateAccountResult ReadCreateAccountAnswer(const std::string& answer)
{
    if (IsErrorAnswer(answer))
        return CreateAccountResult::NetworkError;
    // The order matters: an answer holding both "fail" and "bad username" counts as Refused.
    if (answer.find("fail") != std::string::npos)
        return CreateAccountResult::Refused;
    if (answer.find("bad username") != std::string::npos)
        return CreateAccountResult::NameTaken;
    return CreateAccountResult::Created;
}

bool ReadChangePasswordAnswer(const std::string& answer)
{
    return !IsErrorAnswer(answer) && answer.find("status=\"ok\"") != std::string::npos;
}

std::string AnswerReason(const std::string& answer)
{
    constexpr std::string_view Start = "reason=\"";
    constexpr size_t LongestReason = 300;
    if (IsErrorAnswer(answer))
        return {};
    const size_t start = answer.find(Start);
    if (start == std::string::npos)
        return {};
    const size_t first = start + Start.size();
    const size_t end = answer.find('"', first);
    std::string reason;
    // Without a closing quote, the reason runs to the end of the answer.
    for (const char c : answer.substr(first, end == std::string::npos ? std::string::npos : end - first)) {
        // Drops codes below 32 and code 127; bytes of 128 and above are kept.
        if (static_cast<unsigned char>(c) >= 32 && c != 127)
            reason += c;
    }
    // A reason of 350 characters becomes its first 300 plus "...", 303 in all.
    if (reason.size() > LongestReason)
        reason = reason.substr(0, LongestReason) + "...";
    return reason;
}
