#pragma once
#include <string>

// A colour of a conversation window, as red, green and blue.
struct ImColor
{
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    bool operator==(const ImColor&) const = default;
};

inline constexpr ImColor ImBlue{0, 0, 255};
inline constexpr ImColor ImGreen{0, 128, 0};

// The lines of a conversation, as mini-HTML. Message texts go in unchanged: markup inside a
// message takes effect when it is drawn.
namespace ConversationLines {

// "#RRGGBB" with upper-case hexadecimal digits.
std::string ColorToHex(ImColor color);
std::string SecurityNotice();
// The bold "name (time): " line above every message.
std::string Header(const std::string& name, const std::string& time);
// A message text, indented, in its sender's colour.
std::string Body(ImColor color, const std::string& text);
std::string Offline(ImColor myColor);
std::string Disconnected(ImColor myColor);

// The input as it goes out: one protocol line, so its line breaks become blanks.
std::string OutgoingText(const std::string& input);
// Whether the input holds more than blanks and line breaks.
bool HasText(const std::string& input);

} // namespace ConversationLines
