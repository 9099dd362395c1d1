/*
 * Percent-encodes query values: EncodeQueryString splits the query at "&", keeps each "name=" part
 * and passes only the value through UrlEncodeValue.
 */
#include "service/QueryEncoding.h"

#include "service/Text.h"

std::string EncodeQueryString(const std::string& url)
{
    const size_t question = url.find('?');
    if (question == std::string::npos || url.find('%') != std::string::npos)
        return url;
    std::string head = url.substr(0, question + 1);
    // Example: "a?x=b c&y" gives "a?x=b%20c&", because "y" has no "=" and is dropped, and the kept
    // parameter is still followed by "&".
    for (const std::string& param : SplitString(std::string_view(url).substr(question + 1), '&')) {
        const size_t equals = param.find('=');
        if (equals == std::string::npos)
            continue;
        head += param.substr(0, equals + 1);
        head += UrlEncodeValue(param.substr(equals + 1));
        head += '&';
    }
    return head;
}

std::string UrlEncodeValue(const std::string& value)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += ch;
        } else {
            out += '%';
            // c is unsigned, so c >> 4 and c & 0x0F are each 0 to 15 and index Hex; "&" (0x26)
            // becomes "%26".
            out += Hex[c >> 4];
            out += Hex[c & 0x0F];
        }
    }
    return out;
}
