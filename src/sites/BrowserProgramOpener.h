#pragma once
#include "sites/BrowserWindowOpener.h"

#include <string>
#include <vector>

class QProcess;

// Opens the browser window in a program of its own, daubmate-browser, and waits for it as for a
// modal window: the client's windows take no input meanwhile, its timers and chat go on. The
// browser engine and its GL driver are thereby loaded only while such a window is open and
// never into the client itself.
class BrowserProgramOpener : public BrowserWindowOpener
{
public:
    // arguments: given to the program on its command line (the client's own -platform and
    // -display, so the window appears where the client's windows do).
    explicit BrowserProgramOpener(std::string programPath = ProgramPath(), std::vector<std::string> arguments = {});

    BrowserOpenResult Open(const std::string& url, const std::function<void()>& onOpening) override;
    // Closes the window that Open is waiting for, if there is one.
    void CloseWindow();

    // The program among the client's parts (platform/ProgramParts.h).
    static std::string ProgramPath();

private:
    std::string m_programPath;
    std::vector<std::string> m_arguments;
    QProcess* m_running = nullptr;
};
