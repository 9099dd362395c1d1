/*
 * Copies characters outside tags one by one and skips each tag by jumping past its next '>'.
 * "<BR>" and "<HR>" become CR LF, and a "<z>" or "<Z>" with its matching closer is skipped along
 * with everything between them.
 */
#include "markup/StripMarkup.h"

#include <cctype>

namespace {
// Only the text side is upper-cased, so word must be given in upper case; "<br>" matches "<BR>". A
// text that ends before word does not match.
bool StartsWithNoCase(const std::string& text, size_t at, const char* word)
{
    for (size_t i = 0; word[i] != '\0'; ++i) {
        if (at + i >= text.size() ||
            std::toupper(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(word[i]))
            return false;
    }
    return true;
}
} // namespace

std::string StripMarkup(const std::string& markup)
{
    std::string out;
    out.reserve(markup.size());
    size_t i = 0;
    while (i < markup.size()) {
        const char c = markup[i];
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        if (StartsWithNoCase(markup, i, "<BR>") || StartsWithNoCase(markup, i, "<HR>")) {
            out += "\r\n";
            i += 4;
            continue;
        }
        // Only "<z>" with "</z>" and "<Z>" with "</Z>" pair up: the case of both must agree.
        if (markup.compare(i, 3, "<z>") == 0 || markup.compare(i, 3, "<Z>") == 0) {
            const std::string close = markup[i + 1] == 'z' ? "</z>" : "</Z>";
            const size_t end = markup.find(close, i + 3);
            // Without a matching closer, the opener falls through to the generic skip below, so
            // only the tag itself goes and its content stays.
            if (end != std::string::npos) {
                i = end + close.size();
                continue;
            }
        }
        const size_t gt = markup.find('>', i);
        // No '>' after this '<', so the rest of the markup is dropped.
        if (gt == std::string::npos)
            break;
        i = gt + 1;
    }
    return out;
}
