#pragma once
// What a benchmark's main window stands on: a home folder of its own, recorded dialogs and
// openers, a settings file with the demo user's log-in, and a start-up view that shows nothing.
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "app/StartupView.h"
#include "app/Tfrm_Main.h"
#include "platform/ScriptedDialogs.h"
#include "support/RecordingOpeners.h"
#include "support/TempDir.h"

#include <QUuid>

class NoView : public StartupView
{
public:
    void SetVersionText(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void SetProgress(int64_t, int64_t) override {}
    void Repaint() override {}
    void SetCloseTimerEnabled(bool) override {}
};

struct BenchHome
{
    BenchHome() { WriteStoredLogin(settings, "demo", "demo123"); }

    // A single-instance key no other run uses, its lock in this home.
    std::unique_ptr<SingleInstance> NewInstance() const
    {
        return std::make_unique<SingleInstance>(QStringLiteral("daubmate-bench-") +
                                                    QUuid::createUuid().toString(QUuid::Id128),
                                                std::vector<std::string>{home.File("run")});
    }
    MainWindowDeps Deps(SingleInstance& instance, const ServicePages& pages, std::function<void(Tfrm_Main&)> startup)
    {
        return {dialogs,
                instance,
                DAUBMATE_BIN_DIR "/daubmate",
                [] {},
                opener,
                browser,
                settings,
                pages,
                {home.File("Desktop"), home.File("apps"), home.File("autostart")},
                home.Path(),
                std::move(startup)};
    }

    TempDir home;
    ScriptedDialogs dialogs;
    RecordingDesktop opener;
    RecordingBrowser browser;
    SettingsStore settings{home.File("Daubmate.conf")};
};
