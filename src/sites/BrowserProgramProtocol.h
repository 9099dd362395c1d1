#pragma once

// How the client and its browser window program, daubmate-browser, talk, one line at a time.
// The client starts the program and writes the address (UTF-8) as the first line of its
// standard input. Once the window exists the program writes "opening" on its standard output
// and waits; the client answers "show", and the window appears. Later lines from the client:
// "raise" brings the window forward, "close" closes it. The program ends when its window
// closes, or when its standard input ends.
namespace BrowserProgram {
inline constexpr const char* FileName = "daubmate-browser";
inline constexpr const char* Opening = "opening";
inline constexpr const char* Show = "show";
inline constexpr const char* Raise = "raise";
inline constexpr const char* Close = "close";
// The program's exit code when the address is unusable.
inline constexpr int BadAddress = 2;
} // namespace BrowserProgram
