/*
 * Runs the start-up sequence against the real service pages, a settings file in a temporary
 * folder, the site directory and the logo download, while every other step is a lambda. Each step
 * appends its name to calls as it runs, so tests can check the order of the steps. View, calls,
 * loginUrls, waits and caption keep what a run left behind, so tests read them after calling
 * Sequence(). Members are built in the order they are declared: folder must come before settings,
 * which is opened inside it, and settings before values and sites, which hold references to it.
 */
#pragma once
#include "accounts/NewUserDialogLogic.h"
#include "app/SettingsStore.h"
#include "app/StartupSequence.h"
#include "app/StartupView.h"
#include "platform/ScriptedDialogs.h"
#include "platform/SettingsValues.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "sites/DownloadLogos.h"
#include "sites/SiteDirectory.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

// The start-up window as the sequence sees it: what it was told, in order.
class RecordingStartupView : public StartupView
{
public:
    void SetVersionText(const std::string& text) override { version = text; }
    void SetStatusText(const std::string& text) override
    {
        // A repeat of the status just shown is dropped, but an earlier text may come back:
        // "A","A","B" records ["A","B"], while "A","B","A" records all three.
        if (statuses.empty() || statuses.back() != text)
            statuses.push_back(text);
    }
    void SetProgress(int64_t max, int64_t pos) override
    {
        maximum = max;
        position = pos;
    }
    void Repaint() override { ++repaints; }
    void SetCloseTimerEnabled(bool enabled) override { closeTimer = enabled; }

    std::string version;
    std::vector<std::string> statuses;
    int64_t maximum = 0;
    int64_t position = 0;
    int repaints = 0;
    bool closeTimer = false;
};

// The settings store seen through the interface the site directory uses.
class StoreValues : public SettingsValues
{
public:
    // Only a reference is kept, so the store must outlive this adapter; in StartupHarness that
    // holds because settings is declared before values.
    explicit StoreValues(SettingsStore& store) : m_store(store) {}
    std::string ReadValue(const std::string& name) override { return m_store.ReadValue(name); }
    bool WriteValue(const std::string& name, const std::string& text) override
    {
        return m_store.WriteValue(name, text);
    }

private:
    SettingsStore& m_store;
};

// The start-up sequence wired to real pieces: the service at baseUrl, a settings file of its
// own, the site directory and the logo download into a temporary folder. Tests replace single
// steps where they need an answer the service would not give.
class StartupHarness
{
public:
    // The initializer list is written in the same order as the members are declared below, because
    // settings needs folder, values needs settings and sites needs values.
    StartupHarness(const std::string& baseUrl, const std::string& host)
        : pages(baseUrl, host), settings(folder.File("Daubmate.conf")), values(settings), sites(values)
    {
        steps.ReadStoredLogin = [this] { return TryReadStoredLogin(settings); };
        steps.RunUpdate = [this](const UpdateFileProgress& progress) {
            calls.push_back("update");
            // The engine reads the service's update control file and reports to the scripted
            // dialogs, so an update runs without any window.
            UpdateEngine engine(pages.UpdateControlFileUrl(), dialogs, [] { return true; });
            engine.OnFileProgress = progress;
            return engine.RunUpdate();
        };
        steps.LoadSites = [this] {
            calls.push_back("sites");
            // The directory is parsed from whatever the service returns, so a test server's site
            // list decides what LoadSites reports.
            return sites.ReadDirectory(pages.FetchSites());
        };
        steps.LoadSitesOrder = [this] { sites.LoadSitesOrder(); };
        steps.LoadAlertState = [this] { sites.LoadAlertState(); };
        steps.Login = [this](const std::string& user, const std::string& password, const std::string& version,
                             const std::string& mac) {
            calls.push_back("login");
            // The URL is built and recorded before the real log-in is tried, so a test can check
            // it even when Login fails or throws.
            loginUrls.push_back(pages.LoginUrl(user, password, version, mac));
            return pages.Login(user, password, version, mac);
        };
        // A fixed MAC text keeps the recorded log-in URLs the same on every machine.
        steps.MacAddress = [] { return std::string("00-0C-29-3A-1B-FF"); };
        steps.SetCaption = [this](const std::string& text) { caption = text; };
        steps.LoadContacts = [this] {
            calls.push_back("contacts");
            // Loading contacts is only recorded and always succeeds; the service is never asked.
            return true;
        };
        steps.StartChat = [this] { calls.push_back("chat"); };
        steps.DownloadLogos = [this](const StartupLogoProgress& progress) {
            calls.push_back("logos");
            // Logos land in the harness's temporary folder, and each picture is capped at the
            // service's PictureBytes limit.
            DownloadLogos(sites.Sites, pages.AttentionPictureUrl(), folder.Path(), progress,
                          pages.Limits(ServicePages::PictureBytes));
            return true;
        };
        steps.FinishStartup = [this] { calls.push_back("finish"); };
        steps.CloseSession = [this](bool terminate) { calls.push_back(terminate ? "close(true)" : "close(false)"); };
        steps.ShowNewUserDialog = [this] {
            calls.push_back("new user");
            // If no test set newUserDialog, the dialog counts as answered false.
            return newUserDialog ? newUserDialog() : false;
        };
        // Waits are recorded instead of slept, so a sequence that backs off still runs at once and
        // its delays can be checked.
        steps.Wait = [this](std::chrono::milliseconds wait) { waits.push_back(wait); };
    }

    // Each call makes a new sequence over the same steps, view and session, so what the view and
    // the lists recorded carries on from earlier runs.
    StartupSequence Sequence() { return StartupSequence(steps, view, dialogs, session, "1.2.0.7"); }

    // What the account dialogs work with, storing into this harness's settings.
    AccountServices Accounts()
    {
        return AccountServices{pages,
                               dialogs,
                               session,
                               [this](const std::string& user, const std::string& password) {
                                   // A log-in saved by the account dialogs goes into the same
                                   // settings that ReadStoredLogin reads, so a later sequence
                                   // finds it.
                                   return WriteStoredLogin(settings, user, password);
                               },
                               "1.2.0.7",
                               [] { return std::string("00-0C-29-3A-1B-FF"); }};
    }

    TempDir folder;
    ServicePages pages;
    SettingsStore settings;
    StoreValues values;
    SiteDirectory sites;
    RecordingStartupView view;
    ScriptedDialogs dialogs;
    TDaubmate session;
    StartupSteps steps;
    std::function<bool()> newUserDialog;
    std::vector<std::string> calls;
    std::vector<std::string> loginUrls;
    std::vector<std::chrono::milliseconds> waits;
    std::string caption;
};
