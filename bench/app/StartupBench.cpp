// Start-up to the running state against the real service with 200 sites and their logos: the
// main window is created, logs in with a stored user, reads and orders the directory, fetches
// every logo and builds its tree. The start-up window's fixed waits (the pause before the update
// check and the close timer) are left out; everything else is the real code path.
#include "BenchWindow.h"
#include "app/StartupSequence.h"
#include "service/ServicePages.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace {
constexpr int SiteCount = 200;
constexpr int DemoSiteCount = 12; // what the service seeds

// A service with 200 sites, each with a logo of its own.
struct Service
{
    TempDir data;
    std::unique_ptr<ServerProcess> server;

    Service()
    {
        namespace fs = std::filesystem;
        fs::create_directories(data.File("logo"));
        const fs::path logos = fs::path(DAUBMATE_SERVER_DATA_DIR) / "logo";
        fs::copy(logos, data.File("logo"));
        for (int i = 0; i < SiteCount - DemoSiteCount; ++i)
            fs::copy_file(logos / "101_logo.gif", data.File("logo/b" + std::to_string(i) + "_logo.gif"));
        server = std::make_unique<ServerProcess>(DAUBMATE_BIN_DIR "/daubmate-server",
                                                 std::vector<std::string>{"--data-dir", data.Path()});
        const char* positions[] = {"1", "5", "12", "99"};
        for (int i = 0; i < SiteCount - DemoSiteCount; ++i)
            server->Admin({"site-set", "--id", std::string("b").append(std::to_string(i)), "--name",
                           std::string("Bench Bingo ").append(std::to_string(i)), "--position", positions[i % 4],
                           "--site-url", "https://bench.example/", "--register-url", "https://bench.example/register",
                           "--description-url", "https://bench.example/about"});
    }
};

void StartupToRunning(benchmark::State& state)
{
    static Service service;
    if (!service.server->Started()) {
        state.SkipWithError(service.server->Error().c_str());
        return;
    }
    BenchHome home;
    const ServicePages pages = ServicePages::ForHost(service.server->Host());
    size_t sites = 0;
    for (auto _ : state) {
        const std::unique_ptr<SingleInstance> instance = home.NewInstance();
        NoView view;
        Tfrm_Main window(home.Deps(*instance, pages, [&](Tfrm_Main& w) {
            StartupSteps steps = w.StartupStepsForRun();
            steps.Wait = [](std::chrono::milliseconds) {};
            StartupSequence(std::move(steps), view, home.dialogs, w.Session(), w.ClientVersion()).FormActivate();
        }));
        window.FormCreate();
        sites = window.Directory().Sites.size();
        if (window.Tag() != 0 || !home.dialogs.Seen().empty()) {
            state.SkipWithError("start-up did not reach the running state");
            return;
        }
    }
    state.counters["sites"] = static_cast<double>(sites);
}
BENCHMARK(StartupToRunning)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
} // namespace
