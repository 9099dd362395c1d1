#pragma once
#include <string>
#include <string_view>
#include <vector>

// Cuts the received byte stream into lines at LF, dropping a CR just before the LF. A line
// that grows beyond MaxLineLength without an LF is discarded up to its LF, so a peer that
// never ends its line cannot make the buffer grow without bound.
class IrcLineSplitter
{
public:
    static constexpr size_t MaxLineLength = 16384;

    // Appends data and returns the lines it completed, in order.
    std::vector<std::string> Feed(std::string_view data);

private:
    std::string m_pending;
    bool m_discarding = false;
};
