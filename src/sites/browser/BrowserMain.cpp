// daubmate-browser: the window "Daubmate Explorer" as a program of its own, started by the
// client for each browser window. The browser engine and the GL driver it needs are thereby
// loaded only while such a window is open, never into the client that rests in the tray. How
// the two talk: sites/BrowserProgramProtocol.h.
#include "platform/ProgramInfo.h"
#include "sites/BrowserProgramProtocol.h"
#include "sites/browser/BrowserEngineSetup.h"
#include "sites/browser/ClientChannel.h"
#include "sites/browser/TfrmBrowser.h"

#include <QApplication>
#include <QUrl>
#include <cstdio>
#include <iostream>

namespace {
constexpr const char* Help =
    "Usage: daubmate-browser\n"
    "The window \"Daubmate Explorer\", started by Daubmate for each browser window. Reads the address\n"
    "to show from the first line of its standard input (UTF-8), writes \"opening\" on its standard\n"
    "output once the window exists and shows it when the next line is \"show\"; later lines \"raise\"\n"
    "and \"close\" bring it forward or close it. Ends when the window closes or its input ends.\n"
    "Exit code 2 for a missing or unusable address.\n"
    "\n"
    "  --version  print the version and end\n"
    "  --help     print this text and end\n";
} // namespace

int main(int argc, char** argv)
{
    if (const auto answer = StandardOptionAnswer({argv + 1, argv + argc}, "daubmate-browser", Help)) {
        std::cout << *answer;
        return 0;
    }
    std::string address;
    if (!ClientChannel::ReadFirstLine(address)) {
        std::fputs("daubmate-browser: no address on the first line of standard input\n", stderr);
        return BrowserProgram::BadAddress;
    }
    PrepareBrowserEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Daubmate"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));

    const QUrl url(QString::fromUtf8(address), QUrl::TolerantMode);
    if (!url.isValid()) {
        std::fprintf(stderr, "daubmate-browser: unusable address: %s\n", address.c_str());
        return BrowserProgram::BadAddress;
    }
    TfrmBrowser form;
    form.Navigate(url);
    const ClientChannel channel(
        [&form](const std::string& line) {
            if (line == BrowserProgram::Show) {
                form.show();
            } else if (line == BrowserProgram::Raise) {
                form.raise();
                form.activateWindow();
            } else if (line == BrowserProgram::Close) {
                form.close();
            }
        },
        // The client is gone: so is its window.
        [] { QCoreApplication::quit(); });
    ClientChannel::Say(BrowserProgram::Opening);
    return app.exec();
}
