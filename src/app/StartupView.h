#pragma once
#include <cstdint>
#include <string>

// What the start-up window shows while the start-up sequence runs.
class StartupView
{
public:
    virtual ~StartupView() = default;
    virtual void SetVersionText(const std::string& text) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgress(int64_t maximum, int64_t position) = 0;
    // The window is painted only when asked: the sequence blocks its thread.
    virtual void Repaint() = 0;
    // About a second after it is enabled, the close timer ends the window's modal run.
    virtual void SetCloseTimerEnabled(bool enabled) = 0;
};
