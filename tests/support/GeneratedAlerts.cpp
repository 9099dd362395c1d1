/*
 * Builds pseudo-random alert texts in two forms at once: through Both, each step writes the same
 * words into a markup string with font tags and into HTML with CSS spans. One mt19937 seeded by
 * the caller drives every choice, so the order and number of Below calls fixes the output; adding,
 * removing or reordering a draw changes every later alert of that seed. Next picks the width, the
 * fonts and the word count, then Title writes the link line, Next the date line, and Sentence the
 * body.
 */
#include "support/GeneratedAlerts.h"

#include <array>
#include <random>
#include <string_view>

namespace {
// Each colour carries its markup spelling, a colour name or a hex value, and the hex value the
// HTML gives for it.
struct Color
{
    const char* Markup;
    const char* Html;
};

struct Font
{
    const char* Face;
    int Size;
};

// Ten pairs, no two alike, so the retry loop in Next always finds the up to four distinct pairs it
// needs.
constexpr std::array<Font, 10> Fonts = {{{"Arial", 8},
                                         {"Arial", 9},
                                         {"Arial", 10},
                                         {"Tahoma", 8},
                                         {"Tahoma", 9},
                                         {"Verdana", 11},
                                         {"Times New Roman", 10},
                                         {"Times New Roman", 12},
                                         {"Georgia", 9},
                                         {"Arial", 12}}};
constexpr std::array<Color, 6> TitleColors = {{{"clMaroon", "#800000"},
                                               {"clNavy", "#000080"},
                                               {"clPurple", "#800080"},
                                               {"#2C3A81", "#2C3A81"},
                                               {"clRed", "#FF0000"},
                                               {"clGreen", "#008000"}}};
constexpr std::array<Color, 3> TextColors = {{{"clBlack", "#000000"}, {"#333333", "#333333"}, {"clNavy", "#000080"}}};
constexpr Color DateColor{"clGray", "#808080"};
constexpr Color AsideColor{"#C00000", "#C00000"};

constexpr std::array<std::string_view, 8> TitleWords = {"PROGRESSIVE", "JACKPOT", "SPECIAL", "EVENT",
                                                        "TOURNAMENT",  "DEPOSIT", "PROMO",   "HOT NEWS"};
constexpr std::array<std::string_view, 48> Words = {
    "the",     "jackpot", "in",       "Golden",  "room",     "now",      "stands",     "at",    "and",   "rises",
    "with",    "every",   "game",     "played",  "tonight",  "players",  "bonus",      "free",  "cards", "for",
    "all",     "new",     "deposit",  "match",   "up",       "to",       "Diamond",    "Lucky", "hall",  "prize",
    "pool",    "doubles", "Saturday", "weekend", "coverall", "patterns", "guaranteed", "a",     "of",    "your",
    "loyalty", "points",  "minutes",  "left",    "join",     "chat",     "winners",    "claim"};
// Entities as alerts carry them, each standing for a word.
constexpr std::array<std::string_view, 8> EntityWords = {"&euro;12,500", "&amp;",           "&quot;Bingo&quot;",
                                                         "&copy;2026",   "Daubmate&trade;", "Club&reg;",
                                                         "50&nbsp;free", "&euro;5"};

// Appends the same text to the markup and to the HTML.
struct Both
{
    std::string Markup;
    QString Html;

    void Text(std::string_view text)
    {
        Markup += text;
        // fromLatin1 maps each byte to one character; every text passed here is ASCII, so both
        // forms hold the same characters.
        Html += QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    void OpenFont(const Font& font, const Color& color)
    {
        Markup += "<font face=\"" + std::string(font.Face) + "\" size=\"" + std::to_string(font.Size) + "\" color=\"" +
                  color.Markup + "\">";
        // The HTML side spells the same face, size and colour as a span style, giving the size in
        // points.
        Html += QStringLiteral("<span style=\"font-family:%1; font-size:%2pt; color:%3\">")
                    .arg(QLatin1String(font.Face))
                    .arg(font.Size)
                    .arg(QLatin1String(color.Html));
    }
    void CloseFont()
    {
        Markup += "</font>";
        Html += QStringLiteral("</span>");
    }
};

class Generator
{
public:
    explicit Generator(std::uint32_t seed) : m_random(seed) {}

    // Remainder of a 32-bit draw, in 0 to n-1; n must be positive. For example, Below(251) gives 0
    // to 250, so Width runs from 150 to 400.
    int Below(int n) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

    GeneratedAlert Next()
    {
        GeneratedAlert alert;
        alert.Width = 150 + Below(251);
        // 2 plus 0 to 2 gives two to four fonts, which fit in the four slots of fonts.
        alert.Fonts = 2 + Below(3);
        std::array<Font, 4> fonts{};
        for (int i = 0; i < alert.Fonts; ++i) {
            // Distinct fonts: a repeat would make fewer than asked for.
            bool repeat = true;
            // Draws again while the pick equals any earlier slot in both face and size.
            while (repeat) {
                fonts[i] = Fonts[Below(static_cast<int>(Fonts.size()))];
                repeat = false;
                for (int j = 0; j < i; ++j)
                    repeat = repeat || (fonts[j].Face == fonts[i].Face && fonts[j].Size == fonts[i].Size);
            }
        }
        const Font& title = fonts[0];
        const Font& date = fonts[1];
        // With only two fonts the sentence reuses the title's font; the date always has a font of
        // its own.
        const Font& text = alert.Fonts > 2 ? fonts[2] : fonts[0];
        Both out;
        Title(out, title);
        out.OpenFont(date, DateColor);
        // Day 1 to 28, month 1 to 12, hour 10 to 23 and minute 10 to 59, so hour and minute always
        // have two digits.
        out.Text(std::to_string(1 + Below(28)) + "/" + std::to_string(1 + Below(12)) + "/2026 " +
                 std::to_string(10 + Below(14)) + ":" + std::to_string(10 + Below(50)) + ":00");
        out.CloseFont();
        out.Text("<br><br>");
        // 5 plus 0 to 55 words, the 5 to 60 the sentence may hold.
        alert.Words = 5 + Below(56);
        Sentence(out, alert.Words, text, TextColors[Below(static_cast<int>(TextColors.size()))],
                 alert.Fonts > 3 ? &fonts[3] : nullptr);
        alert.Markup = std::move(out.Markup);
        alert.Html = std::move(out.Html);
        return alert;
    }

private:
    void Title(Both& out, const Font& font)
    {
        // One to four title words.
        const int n = 1 + Below(4);
        const std::string target = "http://bingo.example/alert/" + std::to_string(Below(100000));
        // The markup link holds a second address after a '|' that the HTML link leaves out.
        out.Markup += "<a href=\"" + target + "|http://svc.example/sys/track?id=" + std::to_string(Below(1000)) + "\">";
        out.Html += QStringLiteral("<a href=\"%1\">").arg(QString::fromStdString(target));
        out.OpenFont(font, TitleColors[Below(static_cast<int>(TitleColors.size()))]);
        out.Text("<b>");
        // Now and then one word of the title in italic or underlined as well.
        const int marked = Chance(40) ? Below(n) : -1;
        // Drawn even when no word is marked, so the number of draws per title does not depend on
        // that choice.
        const char* mark = Chance(50) ? "i" : "u";
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                out.Text(" ");
            if (i == marked)
                out.Text(std::string("<") + mark + ">");
            out.Text(TitleWords[Below(static_cast<int>(TitleWords.size()))]);
            if (i == marked)
                out.Text(std::string("</") + mark + ">");
        }
        out.Text("</b>");
        out.CloseFont();
        out.Text("</a><br>");
    }

    // Closing tags return to the caller's font, not to an enclosing one, so a word in the fourth
    // font closes the sentence's font and opens it again after.
    void Sentence(Both& out, int words, const Font& font, const Color& color, const Font* aside)
    {
        out.OpenFont(font, color);
        // Always an index within the sentence, so at least one word is an entity.
        const int entity = Below(words); // at least one
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                out.Text(" ");
            // About 8% of words switch to the aside font when there is one; without an aside no
            // draw is made here, which changes the draws that follow.
            const bool other = aside && Chance(8);
            if (other) {
                out.CloseFont();
                out.OpenFont(*aside, AsideColor);
            }
            const char* marks[] = {"b", "i", "u"};
            // About 12% of words also get a b, i or u tag inside the font.
            const char* mark = Chance(12) ? marks[Below(3)] : nullptr;
            if (mark)
                out.Text(std::string("<") + mark + ">");
            // Besides the chosen index, any word has an 8% chance of being an entity; at the
            // chosen index the Chance draw is skipped.
            if (i == entity || Chance(8))
                out.Text(EntityWords[Below(static_cast<int>(EntityWords.size()))]);
            else
                out.Text(Words[Below(static_cast<int>(Words.size()))]);
            if (mark)
                out.Text(std::string("</") + mark + ">");
            if (other) {
                out.CloseFont();
                out.OpenFont(font, color);
            }
        }
        // The full stop stays inside the sentence's font, which closes after it.
        out.Text(".");
        out.CloseFont();
    }

    std::mt19937 m_random;
};
} // namespace

// Alerts come out in draw order from one generator, so the first n alerts of a seed are the same
// for any larger count.
std::vector<GeneratedAlert> GenerateAlerts(int count, std::uint32_t seed)
{
    Generator generator(seed);
    std::vector<GeneratedAlert> alerts;
    alerts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        alerts.push_back(generator.Next());
    return alerts;
}
