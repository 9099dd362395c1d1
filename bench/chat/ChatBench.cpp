// Dispatch throughput of a crowded channel: a 10,000-name names reply and 10,000 joins and
// parts, with the presence handlers the main window installs; plus the registry's memory.
#include "chat/TIrcClient.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

constexpr int Members = 10000;

// Each nick is unique, for example i = 7 gives "player7_100007", so no join, part or name collides
// with another.
std::string MemberNick(int i)
{
    return "player" + std::to_string(i) + "_" + std::to_string(100000 + i);
}

// The names reply as a server sends it: as many names per line as fit in a protocol line.
std::vector<std::string> NamesReply()
{
    std::vector<std::string> lines;
    // Every line repeats this prefix; the names follow it, separated by single spaces.
    const std::string head = ":srv 353 me_1 = #daubmate :";
    std::string line = head;
    for (int i = 0; i < Members; ++i) {
        // Every fiftieth member (i = 0, 50, 100, …) carries the "@" prefix.
        const std::string name = std::string(i % 50 == 0 ? "@" : "").append(MemberNick(i));
        // The +1 is the separating space; when the next name would push the line past 500 bytes,
        // the line is flushed and a fresh one starts from the prefix.
        if (line.size() + name.size() + 1 > 500) {
            lines.push_back(line);
            line = head;
        }
        line += (line.size() == head.size() ? "" : " ") + name;
    }
    // The last, partly filled line is pushed after the loop.
    lines.push_back(line);
    return lines;
}

void OpenJoined(TIrcClient& irc)
{
    irc.Nick = "me_1";
    // Joins are recorded in the Users registry, and parts and quits remove them.
    irc.OnJoin = [&irc](const TIrcUser& user, const TIrcChannel*) { irc.Users.Acquire(user.Nick, user.Address); };
    const auto forget = [&irc](const TIrcUser& user) {
        const int index = irc.Users.FindNick(user.Nick);
        // A nick that is not found is ignored, so a repeated part leaves the registry unchanged.
        if (index >= 0)
            irc.Users.DeleteAt(index);
    };
    irc.OnPart = [forget](const TIrcUser& user, const TIrcChannel*) { forget(user); };
    irc.OnQuit = forget;
    // Outgoing lines are discarded.
    irc.ConnectToSink([](const std::string&) {});
    // The welcome and the own JOIN come before any names or joins are dispatched.
    irc.DispatchLine(":srv 001 me_1 :Welcome");
    irc.DispatchLine(":me_1!~u@h JOIN :#daubmate");
}

void BM_NamesReply10k(benchmark::State& state)
{
    const std::vector<std::string> lines = NamesReply();
    for (auto _ : state) {
        // Construction and setup are paused, so only the dispatch of the reply is timed.
        state.PauseTiming();
        auto irc = std::make_unique<TIrcClient>();
        OpenJoined(*irc);
        state.ResumeTiming();
        for (const std::string& line : lines)
            irc->DispatchLine(line);
        // This end-of-names line is the extra line counted in lines/s.
        irc->DispatchLine(":srv 366 me_1 #daubmate :End of NAMES list");
        benchmark::DoNotOptimize(irc->Users.Count());
        state.PauseTiming();
        // The check and the destruction run outside the timing.
        if (irc->Users.Count() != Members + 1)
            state.SkipWithError("names reply lost members");
        irc.reset();
        state.ResumeTiming();
    }
    // kIsRate divides these totals by the measured time.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines.size() + 1) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["names/s"] =
        benchmark::Counter(static_cast<double>(Members) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NamesReply10k)->Unit(benchmark::kMillisecond);

void BM_JoinThenPart10k(benchmark::State& state)
{
    std::vector<std::string> joins;
    std::vector<std::string> parts;
    for (int i = 0; i < Members; ++i) {
        // All lines are built before the loop, so their string work is not timed.
        joins.push_back(std::string(":").append(MemberNick(i)).append("!~p@10.0.0.1 JOIN :#daubmate"));
        parts.push_back(std::string(":").append(MemberNick(i)).append("!~p@10.0.0.1 PART #daubmate :bye"));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto irc = std::make_unique<TIrcClient>();
        OpenJoined(*irc);
        state.ResumeTiming();
        for (const std::string& line : joins)
            irc->DispatchLine(line);
        for (const std::string& line : parts)
            irc->DispatchLine(line);
        state.PauseTiming();
        // After every member has parted, exactly one entry must remain.
        if (irc->Users.Count() != 1)
            state.SkipWithError("parts left entries behind");
        irc.reset();
        state.ResumeTiming();
    }
    state.counters["lines/s"] = benchmark::Counter(2.0 * Members * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JoinThenPart10k)->Unit(benchmark::kMillisecond);

// Heap held by the registry and the channel's names list for 10,000 members.
void BM_UsersMemory10k(benchmark::State& state)
{
    const std::vector<std::string> lines = NamesReply();
    double bytes = 0;
    for (auto _ : state) {
        auto irc = std::make_unique<TIrcClient>();
        OpenJoined(*irc);
        // uordblks is glibc's count of heap bytes in use, so the difference is what dispatching
        // the reply allocated.
        const size_t before = mallinfo2().uordblks;
        for (const std::string& line : lines)
            irc->DispatchLine(line);
        // Only the last of the three iterations' values is reported.
        bytes = static_cast<double>(mallinfo2().uordblks - before);
    }
    state.counters["bytes"] = bytes;
    state.counters["bytes/user"] = bytes / Members;
}
BENCHMARK(BM_UsersMemory10k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
