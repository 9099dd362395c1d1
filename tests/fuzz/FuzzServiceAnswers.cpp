// Every service answer reader fed the same arbitrary bytes: none may crash or throw, a complete
// list never holds more items than the answer's root has children, and UrlDecode never grows
// a text. Repeat marks (ExpandRepeats) reach answers nested or repeated far beyond the input's
// length.
#include "service/ServiceAnswers.h"
#include "service/UrlDecode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
// Lets a short fuzz input stand for a long one: a NUL byte followed by two bytes k and n repeats
// the n bytes before it (k + 1) * 1024 times. So "<a>" + "\0\xFF\x03" is 262144 nested
// elements, far beyond libFuzzer's default input length, and the fuzzer can still mutate it.
// The expansion stops growing at 4 MiB.
std::string ExpandRepeats(std::string_view input)
{
    constexpr size_t Limit = 4 * 1024 * 1024;
    std::string out;
    for (size_t at = 0; at < input.size(); ++at) {
        if (input[at] != '\0' || at + 2 >= input.size()) {
            out += input[at];
            continue;
        }
        const size_t times = (static_cast<unsigned char>(input[at + 1]) + 1) * size_t{1024};
        const size_t length = std::min<size_t>(static_cast<unsigned char>(input[at + 2]), out.size());
        const std::string unit = out.substr(out.size() - length);
        for (size_t i = 1; i < times && !unit.empty() && out.size() + unit.size() <= Limit; ++i)
            out += unit;
        at += 2;
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string answer = ExpandRepeats(std::string_view(reinterpret_cast<const char*>(data), size));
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
