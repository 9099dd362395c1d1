/*
 * Opens the browser window through a shared library loaded into the client on first use, then
 * calls the window function it exports. Open calls Load, which loads the library and resolves the
 * entry point once; later calls reuse the cached function pointer. Load records the loader's
 * message in m_loadError on failure. Open then picks between a "part missing" text and the
 * loader's text by whether the library file exists.
 */
#include "sites/BrowserModuleOpener.h"

#include "platform/Codec1252.h"
#include "platform/ProgramParts.h"
#include "sites/BrowserFailureText.h"

#include <QFileInfo>
#include <QLibrary>
#include <QWidget>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

BrowserModuleOpener::BrowserModuleOpener(std::string modulePath, QWidget* owner)
    : m_modulePath(std::move(modulePath)), m_owner(owner)
{}

// The module stays loaded until exit: the engine cannot be unloaded once it has run.
BrowserModuleOpener::~BrowserModuleOpener() = default;

std::string BrowserModuleOpener::DefaultModulePath()
{
    return ProgramPart(BrowserModuleFileName);
}

bool BrowserModuleOpener::Load()
{
    // A resolved entry point means the library is already loaded, so later calls return without
    // touching the environment or the loader again.
    if (m_show)
        return true;
#ifdef Q_OS_UNIX
    // The engine's sandbox refuses to run as root; it reads this before it first starts.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // The QLibrary object is created once and kept, so a failed load can be retried on a later
    // Open with the same path and hints.
    if (!m_library) {
        m_library = std::make_unique<QLibrary>(QString::fromStdString(m_modulePath));
        // The hint keeps the library mapped even when the QLibrary object is destroyed, matching
        // the destructor's rule.
        m_library->setLoadHints(QLibrary::PreventUnloadHint);
    }
    if (!m_library->load()) {
        m_loadError = m_library->errorString().toStdString();
        return false;
    }
    // A resolve failure is reported like a load failure, and m_show stays null, so the next Open
    // retries both steps.
    m_show = reinterpret_cast<BrowserModuleShowFn>(m_library->resolve(BrowserModuleEntry));
    if (!m_show) {
        m_loadError = m_library->errorString().toStdString();
        return false;
    }
    // After a success LoadError reads empty, even if an earlier attempt failed.
    m_loadError.clear();
    return true;
}

BrowserOpenResult BrowserModuleOpener::Open(const std::string& url, const std::function<void()>& onOpening)
{
    if (!Load()) {
        // If the file is absent, the user is told that the part is missing rather than shown the
        // loader's wording.
        const bool there = QFileInfo::exists(QString::fromStdString(m_modulePath));
        return {false, there ? BrowserFailureText(m_loadError) : BrowserPartMissingText(m_modulePath)};
    }
    // onOpening runs only after the library and its entry point are ready, and before the window
    // function runs.
    if (onOpening)
        onOpening();
    // The address is read as Windows-1252 text and passed to the library as UTF-8. Any nonzero
    // return counts as a refused address.
    if (m_show(Cp1252ToQString(url).toUtf8().constData(), m_owner) != 0)
        return {false, "The window \"Daubmate Explorer\" cannot open this address:\r" + url};
    return {true, {}};
}
