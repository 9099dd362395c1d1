/*
 * Cuts received bytes into lines across calls. An unfinished tail waits in m_pending for the next
 * Feed, and a line that would pass the limit is dropped whole.
 */
#include "chat/IrcLineSplitter.h"

std::vector<std::string> IrcLineSplitter::Feed(std::string_view data)
{
    std::vector<std::string> lines;
    while (!data.empty()) {
        const size_t lf = data.find('\n');
        const std::string_view piece = data.substr(0, lf);
        if (!m_discarding) {
            if (m_pending.size() + piece.size() > MaxLineLength) {
                m_pending.clear();
                m_discarding = true;
            } else {
                m_pending.append(piece);
            }
        }
        if (lf == std::string_view::npos)
            break;
        if (!m_discarding) {
            if (!m_pending.empty() && m_pending.back() == '\r')
                m_pending.pop_back();
            lines.push_back(std::move(m_pending));
        }
        m_pending.clear();
        // Discarding stops at the overlong line's own LF, so the next line is read normally.
        m_discarding = false;
        data.remove_prefix(lf + 1);
    }
    return lines;
}
