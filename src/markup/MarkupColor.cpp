/*
 * Turns a colour attribute value into a MarkupColor. A value starting with '#' is read as three
 * hex pairs, each cut to a byte. Any other value is lower-cased and looked up among the standard
 * names, then among the system names. A system name yields its position in the list plus one, and
 * an unknown name yields black.
 */
#include "markup/MarkupColor.h"

#include <array>
#include <cctype>

namespace {
// One standard colour name with its fixed RGB value.
struct NamedColor
{
    std::string_view Name;
    std::uint8_t Red, Green, Blue;
};

// Matched by whole-string equality, so a standard name that begins a system name ("clgray",
// "clgraytext") never takes the other's place.
constexpr std::array<NamedColor, 16> StandardColors = {{{"clred", 255, 0, 0},
                                                        {"clblack", 0, 0, 0},
                                                        {"clblue", 0, 0, 255},
                                                        {"clgreen", 0, 128, 0},
                                                        {"claqua", 0, 255, 255},
                                                        {"clyellow", 255, 255, 0},
                                                        {"clfuchsia", 255, 0, 255},
                                                        {"clwhite", 255, 255, 255},
                                                        {"cllime", 0, 255, 0},
                                                        {"clsilver", 192, 192, 192},
                                                        {"clgray", 128, 128, 128},
                                                        {"clolive", 128, 128, 0},
                                                        {"clnavy", 0, 0, 128},
                                                        {"clpurple", 128, 0, 128},
                                                        {"clteal", 0, 128, 128},
                                                        {"clmaroon", 128, 0, 0}}};

// In the order of their indices, starting at 1.
constexpr std::array<std::string_view, 24> SystemColorNames = {"clbackground",
                                                               "clactivecaption",
                                                               "clinactivecaption",
                                                               "clmenu",
                                                               "clwindow",
                                                               "clwindowframe",
                                                               "clmenutext",
                                                               "clwindowtext",
                                                               "clcaptiontext",
                                                               "clactiveborder",
                                                               "clinactiveborder",
                                                               "clappworkspace",
                                                               "clhighlight",
                                                               "clhighlighttext",
                                                               "clbtnface",
                                                               "clbtnshadow",
                                                               "clgraytext",
                                                               "clbtntext",
                                                               "clinactivecaptiontext",
                                                               "clbtnhighlight",
                                                               "cl3ddkshadow",
                                                               "cl3dlight",
                                                               "clinfotext",
                                                               "clinfobk"};

// Two hex digits from an upper-cased value; a digit below 'A' counts as its value minus '0', any
// other as its value minus 'A' plus 10; a pair cut short counts as 0. Byte arithmetic as RGB has.
std::uint8_t HexPair(std::string_view value, size_t at)
{
    // A pair that runs past the end reads as 0: "#12" gives green and blue 0.
    if (at + 2 > value.size())
        return 0;
    auto digit = [](char c) {
        const int u = std::toupper(static_cast<unsigned char>(c));
        // No check that the character is a hex digit: 'G' counts as 16, so "GG" gives 16*16+16 =
        // 272, which the mask below turns into 16.
        return u < 'A' ? u - '0' : u - 'A' + 10;
    };
    // "#2C3A81" at 1 reads '2' and 'C': 2*16+12 = 44.
    return static_cast<std::uint8_t>((digit(value[at]) * 16 + digit(value[at + 1])) & 0xFF);
}
} // namespace

// The int arguments are converted to 8-bit channels, so a value outside 0 to 255 wraps modulo 256.
MarkupColor MarkupColor::FromRgb(int red, int green, int blue)
{
    MarkupColor c;
    c.Type = Kind::Rgb;
    c.Red = static_cast<std::uint8_t>(red);
    c.Green = static_cast<std::uint8_t>(green);
    c.Blue = static_cast<std::uint8_t>(blue);
    return c;
}

// The index is stored as given, with no range check.
MarkupColor MarkupColor::FromSystem(int index)
{
    MarkupColor c;
    c.Type = Kind::System;
    c.SystemIndex = index;
    return c;
}

MarkupColor ParseMarkupColor(std::string_view value)
{
    // Only an empty value gives none; every other value gives some colour.
    if (value.empty())
        return {};
    // The '#' test runs on the value as given, before lower-casing.
    if (value[0] == '#')
        return MarkupColor::FromRgb(HexPair(value, 1), HexPair(value, 3), HexPair(value, 5));
    std::string lower(value);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const NamedColor& named : StandardColors) {
        if (lower == named.Name)
            return MarkupColor::FromRgb(named.Red, named.Green, named.Blue);
    }
    for (size_t i = 0; i < SystemColorNames.size(); ++i) {
        // The index counts from 1: "clHighlight" is at position 12 and gives 13, which is
        // SysHighlight.
        if (lower == SystemColorNames[i])
            return MarkupColor::FromSystem(static_cast<int>(i) + 1);
    }
    // An unrecognised name gives black rather than none.
    return MarkupColor::FromRgb(0, 0, 0);
}
