#pragma once
// A program of the machine the tests are built on (the reference service, its signer, openssl,
// bash), started by a test. A Linux test starts it itself. A Windows test under Wine can start a
// Linux program but can neither wait for it nor read what it prints, so it asks the broker that
// scripts/wine-run.sh runs beside it (scripts/host-broker.py) to run the program and relay its
// output; HostProcess then offers the part of QProcess the tests use.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

#ifndef _WIN32
using HostProcess = QProcess;
#else
#include "platform/Sockets.h"

class HostProcess
{
public:
    HostProcess() = default;
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Output and errors always come apart.
    void setProcessChannelMode(QProcess::ProcessChannelMode) {}
    void start(const QString& program, const QStringList& arguments);
    bool waitForStarted(int ms = 30000);
    bool waitForReadyRead(int ms = 30000);
    bool waitForFinished(int ms = 30000);
    QProcess::ProcessState state() const { return m_state; }
    bool canReadLine() const { return m_out.contains('\n'); }
    QByteArray readLine();
    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();
    void terminate();
    void kill();
    // Any signal of the host (SIGTERM 15, SIGKILL 9...).
    void sendSignal(int signal);
    QProcess::ExitStatus exitStatus() const { return m_exitStatus; }
    int exitCode() const { return m_exitCode; }
    // Why the program could not start.
    QString errorString() const { return QString::fromStdString(m_failure); }

private:
    // Takes what the broker sent within ms; false when nothing came.
    bool Receive(int ms);
    void Handle(const QByteArray& line);
    void Send(const std::string& line);

    SocketHandle m_socket = NoSocket;
    QByteArray m_pending; // an incomplete line from the broker
    QByteArray m_out;
    QByteArray m_err;
    QProcess::ProcessState m_state = QProcess::NotRunning;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
    int m_exitCode = -1;
    std::string m_failure;
};
#endif

// Where the programs of the host's own build are.
inline std::string HostProgram(const std::string& name)
{
    return std::string(DAUBMATE_HOST_BIN_DIR) + "/" + name;
}
