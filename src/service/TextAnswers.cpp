#include "service/TextAnswers.h"

#include "service/HttpTransport.h"

CreateAccountResult ReadCreateAccountAnswer(const std::string& answer)
{
    if (IsErrorAnswer(answer))
        return CreateAccountResult::NetworkError;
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
