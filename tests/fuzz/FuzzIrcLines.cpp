// Received chat bytes: the stream splitter must give the same lines however the bytes arrive,
// and every line goes through the parser and the dispatcher of a live session whose handlers
// change the registry as the main window does. The registry must stay consistent throughout.
#include "chat/IrcLine.h"
#include "chat/IrcLineSplitter.h"
#include "chat/TIrcClient.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRegistry(const TIrcUsers& users)
{
    for (int i = 0; i < users.Count(); ++i) {
        Check(users.At(i).RefCount >= 1);
        Check(users.FindNick(users.At(i).Nick) == i);
    }
}

std::vector<std::string> Split(std::string_view input, size_t step)
{
    IrcLineSplitter splitter;
    std::vector<std::string> lines;
    for (size_t i = 0; i < input.size(); i += step) {
        for (std::string& line : splitter.Feed(input.substr(i, step)))
            lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = Split(input, size == 0 ? 1 : size);
    Check(lines == Split(input, 7));

    TIrcClient irc;
    irc.Nick = "me_1";
    size_t sent = 0;
    const auto sink = [&sent](const std::string& bytes) {
        Check(bytes.ends_with("\r\n\r\n"));
        // One protocol line per write: nothing taken from the input may add a line break.
        Check(bytes.find_first_of("\r\n") == bytes.size() - 4);
        sent += bytes.size();
    };
    irc.OnJoin = [&irc](const TIrcUser& user, const TIrcChannel*) { irc.Users.Acquire(user.Nick, user.Address); };
    const auto forget = [&irc](const TIrcUser& user) {
        const int index = irc.Users.FindNick(user.Nick);
        if (index >= 0)
            irc.Users.DeleteAt(index);
    };
    irc.OnPart = [forget](const TIrcUser& user, const TIrcChannel*) { forget(user); };
    irc.OnQuit = forget;
    irc.OnMessage = [&irc](const TIrcUser&, const TIrcChannel*, const std::string& text) {
        if (text == "clear")
            irc.Users.Clear();
    };
    irc.ConnectToSink(sink);

    for (const std::string& text : lines) {
        const IrcLine line = ParseIrcLine(text);
        Check(text.ends_with(line.Content));
        irc.DispatchLine(text);
        CheckRegistry(irc.Users);
        if (irc.GetState() == TIrcClient::State::Disconnected)
            irc.ConnectToSink(sink);
    }
    return 0;
}
