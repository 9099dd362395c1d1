#pragma once
#include "server/Metrics.h"
#include "server/PageExchange.h"
#include "server/StorageRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

class Storage;

// What the service measures about itself, shown at /metrics. One per process, shared by the
// service's and the console's listeners.
class ServiceMetrics
{
public:
    ServiceMetrics();

    // page: a bounded label (ServicePageLabel, ConsolePageLabel), never the raw path.
    void RequestServed(const std::string& page, int status, double seconds, const std::string& throttledBy);
    // A connection answered "busy" before its request was read: reason "server" or "address".
    void ConnectionRefused(const char* reason);
    void HashSlotWait(double seconds, bool gotSlot);
    void ChatTokenIssued();
    void AlertPublished(AlertKind kind);

    // Storage calls are timed here (wrap the storage in a MeteredStorage over StorageCalls()).
    HistogramFamily& StorageCalls() { return m_storageCalls; }
    // Reads the pool's use at every scrape.
    void WatchStorage(Storage& storage);
    // Reads the chat channel's members at every scrape; nothing while not known.
    void WatchChatMembers(std::function<std::optional<int64_t>()> members);

    std::string Text() const { return m_registry.Text(); }

private:
    MetricsRegistry m_registry;
    CounterFamily& m_requests;
    HistogramFamily& m_durations;
    CounterFamily& m_refusedConnections;
    HistogramFamily& m_hashWaits;
    CounterFamily& m_hashBusy;
    CounterFamily& m_throttled;
    CounterFamily& m_chatTokens;
    CounterFamily& m_alertsPublished;
    HistogramFamily& m_storageCalls;
};

// The page label of a path on the service's listener: the page's path for the fixed pages, the
// folder for files ("/sys/logo/"), "other" for anything else, so that a scan of made-up paths
// cannot grow the metrics.
std::string ServicePageLabel(const std::string& path);

// The /metrics answer: the metrics for a connection from one of allowed, unless it comes through
// one of fronts (a front carries everyone's requests); 404 for everyone else, as if there were no
// such page. The connection's own peer counts, never what a header claims.
PageResponse MetricsAnswer(const ServiceMetrics& metrics, const PageRequest& request,
                           const std::set<std::string>& allowed, const std::set<std::string>& fronts);
