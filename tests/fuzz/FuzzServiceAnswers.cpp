// Every service answer reader fed the same arbitrary bytes: none may crash or throw, a complete
// list never holds more items than the answer's root has children, and UrlDecode never grows
// a text.
#include "service/ServiceAnswers.h"
#include "service/UrlDecode.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string answer(reinterpret_cast<const char*>(data), size);
    if (const auto login = ReadLoginAnswer(answer); login && login->Refused() != (login->Sites == 0))
        std::abort();
    if (const auto sites = ReadSiteDirectory(answer); sites && sites->size() > answer.size())
        std::abort();
    const UserList users = ReadUserList(answer);
    // Some sites known, some not, so both paths of an alert record are taken.
    const AlertList alerts = ReadAlertList(answer, [](const std::string& id) { return id.size() % 2 == 1; });
    const MessageList messages = ReadMessageList(answer);
    if (users.Users.size() + alerts.Alerts.size() + messages.Messages.size() > answer.size())
        std::abort();
    ReadCreateAccountAnswer(answer);
    ReadChangePasswordAnswer(answer);
    if (UrlDecode(answer).size() > answer.size())
        std::abort();
    return 0;
}
