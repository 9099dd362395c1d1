#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A colour of the markup: plain RGB, one of the desktop's element colours (resolved by the
// canvas when drawn, indices 1 to 24 in the classic system colour numbering), or none.
struct MarkupColor
{
    enum class Kind : std::uint8_t
    {
        None,
        Rgb,
        System
    };
    Kind Type = Kind::None;
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    int SystemIndex = 0;

    static MarkupColor FromRgb(int red, int green, int blue);
    static MarkupColor FromSystem(int index);
    bool IsNone() const { return Type == Kind::None; }
    bool operator==(const MarkupColor&) const = default;
};

// System colour indices the controls use by name.
enum MarkupSystemColor
{
    SysHighlight = 13,
    SysHighlightText = 14,
    SysBtnFace = 15,
    SysBtnShadow = 16,
    SysBtnHighlight = 20,
    Sys3DDkShadow = 21,
    Sys3DLight = 22,
    SysInfoText = 23,
    SysInfoBk = 24,
    SysWindow = 5,
    SysWindowText = 8
};

// Reads a colour attribute value: "#RRGGBB" (hex, either case), a standard or system colour
// name ("clRed", "clHighlight", either case), any other name gives black, empty gives none.
MarkupColor ParseMarkupColor(std::string_view value);
