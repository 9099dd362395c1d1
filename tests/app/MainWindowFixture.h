#pragma once
#include "alerts/AlertFixtures.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "app/Tfrm_Main.h"
#include "platform/ScriptedDialogs.h"
#include "service/ServicePages.h"
#include "support/BuiltProgram.h"
#include "support/RecordingOpeners.h"
#include "support/TempDir.h"

#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

inline QString UniqueKey()
{
    return QStringLiteral("daubmate-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// The real main window with recorded dialogs and openers, a settings file of its own and a
// scripted service (every page not set answers 404, so the window's own requests fail quietly).
struct MainWindowFixture : ::testing::Test
{
    ScriptedDialogs dialogs;
    RecordingDesktop opener;
    RecordingBrowser browser;
    TempDir home;
    SettingsStore settings{home.File("Daubmate.conf")};
    ScriptedService service;
    ServicePages pages{service.BaseUrl(), service.Host()};
    SingleInstance instance{UniqueKey()};
    int terminations = 0;
    // The start-up window's place: these tests start from an empty directory unless they fill it.
    std::function<void(Tfrm_Main&)> startup = [](Tfrm_Main& w) { w.FinishStartup(); };
    MainWindowDeps Deps(SingleInstance& which)
    {
        return {dialogs,
                which,
                BuiltProgram("daubmate"),
                [this] { ++terminations; },
                opener,
                browser,
                settings,
                pages,
                {home.File("Desktop"), home.File("applications"), home.File("autostart")},
                home.Path(),
                [this](Tfrm_Main& w) { startup(w); },
                [this] { return trayAvailable; }};
    }
    // These tests run where a notification area is (the offscreen platform has none).
    bool trayAvailable = true;
    Tfrm_Main window{Deps(instance)};
};
