#pragma once
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "app/Tfrm_Main.h"
#include "platform/ScriptedDialogs.h"
#include "service/ServicePages.h"
#include "support/BuiltProgram.h"
#include "support/RecordingOpeners.h"
#include "support/TempDir.h"

#include <QUuid>
#include <memory>
#include <optional>
#include <string>

// The whole client as a user starts it, against a service the test runs: the real start-up
// window runs its sequence inside FormCreate; dialogs and openers are recorded, settings live in
// a folder of the test's own.
struct RealClient
{
    ScriptedDialogs dialogs;
    RecordingDesktop opener;
    RecordingBrowser browser;
    TempDir home;
    SettingsStore settings{home.File("Daubmate.conf")};
    std::optional<ServicePages> pages;
    SingleInstance instance{QStringLiteral("daubmate-test-") + QUuid::createUuid().toString(QUuid::Id128)};
    int terminations = 0;

    std::unique_ptr<Tfrm_Main> Start(const std::string& serviceHost)
    {
        pages = ServicePages::ForHost(serviceHost);
        auto window = std::make_unique<Tfrm_Main>(
            MainWindowDeps{dialogs,
                           instance,
                           BuiltProgram("daubmate"),
                           [this] { ++terminations; },
                           opener,
                           browser,
                           settings,
                           *pages,
                           {home.File("Desktop"), home.File("apps"), home.File("autostart")},
                           home.Path(),
                           {}});
        window->FormCreate();
        return window;
    }
};
