// The start-up and the one-minute poll against a service that never answers, with the default
// deadlines: how long the client waits before it gives up, for the whole path and for each
// request (counters, in seconds). Two services: one that accepts the connection and then says
// nothing (the idle deadline ends each request), and one whose connects never complete (the
// connect deadline does). One run each, since every run takes the deadlines' time.
#include "BenchWindow.h"
#include "app/StartupSequence.h"
#include "platform/BlockingWait.h"
#include "service/ServicePages.h"
#include "support/RawTcpServer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

// A service that never answers, as a host for ServicePages.
struct StallingService
{
    explicit StallingService(bool connects)
    {
        if (connects)
            silent = std::make_unique<RawTcpServer>(RawTcpServer::Stall());
        else
            unanswered = std::make_unique<UnansweredPort>();
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(silent ? silent->Port() : unanswered->Port()); }
    std::unique_ptr<RawTcpServer> silent;
    std::unique_ptr<UnansweredPort> unanswered;
};

// The main window as the client runs it, with the pump of the real client.
struct Client
{
    Client(const std::string& host, std::function<void(Tfrm_Main&)> startup)
        : pages(ServicePages::ForHost(host)), window(home.Deps(*instance, pages, std::move(startup)))
    {
        BlockingWait::SetPump(BlockingWait::PaintWindows);
    }
    ~Client() { BlockingWait::SetPump({}); }

    BenchHome home;
    std::unique_ptr<SingleInstance> instance = home.NewInstance();
    ServicePages pages;
    Tfrm_Main window;
};

// Once against each service (connects 1: a silent one, 0: one whose connects never complete),
// timed by the wall clock.
void OnceAgainstEach(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("connects")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

template <typename Step> auto Timed(Step step, double& seconds)
{
    return [step = std::move(step), &seconds](auto&&... args) {
        const Clock::time_point start = Clock::now();
        auto result = step(std::forward<decltype(args)>(args)...);
        seconds = Seconds(Clock::now() - start);
        return result;
    };
}

void StartupAgainstStallingService(benchmark::State& state)
{
    const StallingService service(state.range(0) != 0);
    double update = 0, directory = 0;
    for (auto _ : state) {
        NoView view;
        ScriptedDialogs dialogs;
        Client client(service.Host(), [&](Tfrm_Main& w) {
            StartupSteps steps = w.StartupStepsForRun();
            steps.Wait = [](std::chrono::milliseconds) {};
            steps.RunUpdate = Timed(steps.RunUpdate, update);
            steps.LoadSites = Timed(steps.LoadSites, directory);
            StartupSequence(std::move(steps), view, dialogs, w.Session(), w.ClientVersion()).FormActivate();
        });
        const Clock::time_point start = Clock::now();
        client.window.FormCreate();
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (dialogs.Texts() != std::vector<std::string>{StartupSequence::OfflineMessage})
            state.SkipWithError("the start-up did not end with the off-line message");
    }
    state.counters["update_s"] = update;
    state.counters["directory_s"] = directory;
}
BENCHMARK(StartupAgainstStallingService)->Apply(OnceAgainstEach);

void PollAgainstStallingService(benchmark::State& state)
{
    const StallingService service(state.range(0) != 0);
    for (auto _ : state) {
        Client client(service.Host(), [](Tfrm_Main& w) { w.FinishStartup(); });
        client.window.FormCreate();
        const Clock::time_point start = Clock::now();
        client.window.GeneralTimerTimer();
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (!client.window.GeneralTimer().isActive() || !client.home.dialogs.Seen().empty())
            state.SkipWithError("the poll did not end quietly with its timer running");
    }
}
BENCHMARK(PollAgainstStallingService)->Apply(OnceAgainstEach);
} // namespace
