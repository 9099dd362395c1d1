#pragma once
#include "support/TempDir.h"

#include <QProcess>
#include <cstdint>
#include <string>
#include <vector>

// scripts/start-cluster.sh for one test: PostgreSQL, two service instances behind HAProxy on a
// free loopback port, two linked ngircd, the demo data, all in a temporary folder; stopped (and
// everything it started with it) when the object goes.
class ClusterProcess
{
public:
    // folder: where the cluster keeps its state between runs; a temporary one when empty. The
    // script runs in a process group of its own, as from a terminal. serviceOptions: given to
    // every service instance.
    explicit ClusterProcess(const std::string& folder = {}, const std::vector<std::string>& serviceOptions = {});
    ~ClusterProcess();
    ClusterProcess(const ClusterProcess&) = delete;
    ClusterProcess& operator=(const ClusterProcess&) = delete;

    // False when the cluster did not report "ready"; Error() says why.
    bool Ready() const { return m_ready; }
    const std::string& Error() const { return m_error; }

    struct Instance
    {
        std::string address; // host:port
        int64_t pid = 0;
    };
    const std::string& DatabaseUrl() const { return m_database; }
    const std::string& Balancer() const { return m_balancer; } // host:port
    const std::vector<Instance>& Instances() const { return m_instances; }
    const std::vector<uint16_t>& ChatPorts() const { return m_chatPorts; }

    // Runs "daubmate-server admin --db <database> args..."; its output, or "exit N: ..." on failure.
    std::string Admin(const std::vector<std::string>& args) const;
    // What a part wrote into its log so far ("haproxy", "instance1", "chat1"...).
    std::string Log(const std::string& part) const;

    // Sends signal to the script's whole process group, as a terminal's Ctrl-C does, and waits up
    // to ms for the script to end; false while it still runs.
    bool StopGroup(int signal, int ms);

private:
    TempDir m_dir;
    QProcess m_process;
    bool m_ready = false;
    std::string m_error;
    std::string m_database;
    std::string m_balancer;
    std::vector<Instance> m_instances;
    std::vector<uint16_t> m_chatPorts;
};
