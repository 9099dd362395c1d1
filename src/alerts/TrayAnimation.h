#pragma once
#include <string>
#include <vector>

// The tray icon's alert animation, as the alerts drive it. Frames are icon-bank indices (0..12).
class TrayAnimation
{
public:
    virtual ~TrayAnimation() = default;
    // Icon list = the frames, cycle interval, cycling on (from the first frame), hint.
    virtual void Start(const std::vector<int>& frames, int intervalMs, const std::string& hint) = 0;
    // Cycling off, the application icon back, no icon list, hint.
    virtual void Stop(const std::string& hint) = 0;
};
