#pragma once
#include "support/TempDir.h"

#include <string>
#include <sys/types.h>

// A throwaway PostgreSQL cluster (scripts/start-postgres.sh) in a temporary folder, reachable
// only through its Unix socket there; stopped when the object goes. No Qt, so one can live for
// a whole test program (Shared()).
class PostgresProcess
{
public:
    PostgresProcess();
    ~PostgresProcess();
    PostgresProcess(const PostgresProcess&) = delete;
    PostgresProcess& operator=(const PostgresProcess&) = delete;

    // The one cluster of this test program, started on first use.
    static PostgresProcess& Shared();

    // Why the cluster could not be started; empty when it runs.
    const std::string& Unavailable() const { return m_unavailable; }
    // postgresql:// address of database name (the cluster's own is "daubmate").
    std::string Url(const std::string& database = "daubmate") const;

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    std::string m_unavailable;
};
