/*
 * Splits a message text framed by 0x01 into a CTCP command and its argument.
 */
#include "chat/IrcCtcp.h"

std::optional<IrcCtcpQuery> ParseCtcpQuery(std::string_view text)
{
    if (text.empty() || text[0] != '\x01')
        return std::nullopt;
    text.remove_prefix(1);
    // Anything after the closing 0x01 is dropped; with no closing byte, npos keeps the whole rest.
    text = text.substr(0, text.find('\x01'));
    IrcCtcpQuery query;
    const size_t blank = text.find(' ');
    query.Command = text.substr(0, blank);
    if (blank != std::string_view::npos)
        query.Argument = text.substr(blank + 1);
    return query;
}
