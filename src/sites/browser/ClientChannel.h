#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <string>

// The browser program's end of its talk with the client: lines from standard input, read on a
// thread of their own and handed to the GUI thread one at a time, and lines to standard output.
class ClientChannel : public QObject
{
public:
    // onLine runs on the GUI thread for every line after the first; onEnd once input ends.
    ClientChannel(std::function<void(const std::string&)> onLine, std::function<void()> onEnd);
    ~ClientChannel() override;
    ClientChannel(const ClientChannel&) = delete;
    ClientChannel& operator=(const ClientChannel&) = delete;

    // The first line of standard input, read at once (before the reader thread starts).
    static bool ReadFirstLine(std::string& line);
    static void Say(const char* line);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
