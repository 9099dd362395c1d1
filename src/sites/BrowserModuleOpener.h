#pragma once
#include "sites/BrowserModuleAbi.h"
#include "sites/BrowserWindowOpener.h"

#include <memory>
#include <string>

class QLibrary;
class QWidget;

// Opens the browser window from its module, which is loaded on the first Open only: the browser
// engine is mapped into the process when a browser window is first wanted, not at start-up.
class BrowserModuleOpener : public BrowserWindowOpener
{
public:
    // owner: the window that owns the browser windows (may be null).
    explicit BrowserModuleOpener(std::string modulePath = DefaultModulePath(), QWidget* owner = nullptr);
    ~BrowserModuleOpener() override;
    BrowserModuleOpener(const BrowserModuleOpener&) = delete;
    BrowserModuleOpener& operator=(const BrowserModuleOpener&) = delete;

    BrowserOpenResult Open(const std::string& url, const std::function<void()>& onOpening) override;

    bool Loaded() const { return m_show != nullptr; }
    // Why the module could not be loaded, empty otherwise.
    const std::string& LoadError() const { return m_loadError; }

    // The module among the program's parts (ProgramPart).
    static std::string DefaultModulePath();

private:
    bool Load();

    std::string m_modulePath;
    QWidget* m_owner;
    std::unique_ptr<QLibrary> m_library;
    BrowserModuleShowFn m_show = nullptr;
    std::string m_loadError;
};
