/*
 * Runs a HostProcess through a TCP connection on loopback to the broker: start sends one JSON line
 * naming the program and its arguments, and the broker answers in lines whose first letter says
 * what happened. Receive takes what has arrived, splits it at newlines and passes each line to
 * Handle, which updates the state, the output and error buffers, the exit code or the failure
 * text. The wait and read methods loop on Receive until their condition holds, the deadline passes
 * or the connection is gone; terminate and kill send a signal line back.
 */
#include "support/HostProcess.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// Host signal numbers, sent as text to the broker: SIGTERM and SIGKILL.
constexpr int SignalTerminate = 15;
constexpr int SignalKill = 9;

SocketHandle ConnectToBroker(std::string& failure)
{
    // The broker's port comes from the environment; a missing or empty value means the test was
    // not started beside a broker.
    const char* port = std::getenv("DAUBMATE_HOST_BROKER");
    if (port == nullptr || *port == '\0') {
        failure = "no broker for programs of the host: run the test through scripts/wine-run.sh";
        return NoSocket;
    }
    PrepareSockets();
    int error = 0;
    const SocketHandle socket = OpenStreamSocket(AF_INET, IPPROTO_TCP, error);
    if (socket == NoSocket) {
        failure = SocketErrorText(error);
        return NoSocket;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ConnectStart start = StartConnect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address, error);
    if (start == ConnectStart::Pending) {
        // A connect still in progress is given up to 10 s to become writable; the socket's pending
        // error then tells success from failure.
        WaitForSocketEvent(socket, SocketEvent::Writable, 10000);
        error = PendingConnectError(socket);
        start = error == 0 ? ConnectStart::Connected : ConnectStart::Failed;
    }
    if (start != ConnectStart::Connected) {
        failure = "the broker for programs of the host does not answer: " + SocketErrorText(error);
        CloseSocket(socket);
        return NoSocket;
    }
    return socket;
}
} // namespace

HostProcess::~HostProcess()
{
    // The broker stops a program whose test has gone.
    if (m_socket != NoSocket)
        CloseSocket(m_socket);
}

void HostProcess::start(const QString& program, const QStringList& arguments)
{
    // A second start drops the earlier connection and clears the output, errors, failure and exit
    // details of the last run.
    if (m_socket != NoSocket)
        CloseSocket(m_socket);
    m_pending.clear();
    m_out.clear();
    m_err.clear();
    m_failure.clear();
    m_exitCode = -1;
    m_exitStatus = QProcess::NormalExit;
    // On failure m_failure holds the reason and no request is sent.
    m_socket = ConnectToBroker(m_failure);
    if (m_socket == NoSocket)
        return;
    QJsonArray argv{program};
    for (const QString& argument : arguments)
        argv.append(argument);
    // The request is one compact JSON object whose argv lists the program and then its arguments,
    // ended by a newline.
    const QByteArray request = QJsonDocument(QJsonObject{{"argv", argv}}).toJson(QJsonDocument::Compact) + '\n';
    // Stays Starting until the broker's S or N line arrives.
    m_state = QProcess::Starting;
    Send(request.toStdString());
}

void HostProcess::Send(const std::string& line)
{
    // Loops until every byte is out, waiting up to 1 s whenever the socket would block; a failed
    // send ends the loop without a report.
    size_t done = 0;
    while (m_socket != NoSocket && done < line.size()) {
        size_t sent = 0;
        const SocketIo io = SendSome(m_socket, line.data() + done, line.size() - done, sent);
        if (io == SocketIo::Done)
            done += sent;
        else if (io == SocketIo::WouldBlock)
            WaitForSocketEvent(m_socket, SocketEvent::Writable, 1000);
        else
            return;
    }
}

bool HostProcess::Receive(int ms)
{
    // False on timeout or with no connection, which the wait loops take as nothing new.
    if (m_socket == NoSocket || WaitForSocketEvent(m_socket, SocketEvent::Readable, ms) != SocketWaited::Ready)
        return false;
    char buffer[65536];
    size_t received = 0;
    const SocketIo io = ReceiveSome(m_socket, buffer, sizeof buffer, received);
    if (io == SocketIo::WouldBlock)
        return false;
    if (io != SocketIo::Done) {
        // The broker went away: nothing more will come.
        CloseSocket(m_socket);
        m_socket = NoSocket;
        // A program still running when the broker goes is reported as crashed; one already
        // finished keeps its exit status.
        if (m_state != QProcess::NotRunning) {
            m_state = QProcess::NotRunning;
            m_exitStatus = QProcess::CrashExit;
        }
        return true;
    }
    m_pending.append(buffer, static_cast<qsizetype>(received));
    // Hands on each complete line and keeps a partial tail in m_pending for the next read: from "O
    // ...\nF 0" the O line is handled and "F 0" waits for its newline.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        Handle(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
    return true;
}

void HostProcess::Handle(const QByteArray& line)
{
    // Each line is a letter, a space and a value; mid(2) skips both. S means started, N could not
    // start with a base64 reason, O and E carry base64 output and error bytes, F the exit code,
    // negative for a crash. Other letters are ignored.
    const QByteArray value = line.mid(2);
    switch (line.isEmpty() ? '\0' : line[0]) {
    case 'S':
        m_state = QProcess::Running;
        break;
    case 'N':
        m_failure = QByteArray::fromBase64(value).toStdString();
        m_state = QProcess::NotRunning;
        break;
    case 'O':
        m_out += QByteArray::fromBase64(value);
        break;
    case 'E':
        m_err += QByteArray::fromBase64(value);
        break;
    case 'F': {
        const int code = value.toInt();
        m_state = QProcess::NotRunning;
        m_exitStatus = code < 0 ? QProcess::CrashExit : QProcess::NormalExit;
        // A negative code gives CrashExit with exitCode -1.
        m_exitCode = code < 0 ? -1 : code;
        break;
    }
    default:
        break;
    }
}

bool HostProcess::waitForStarted(int ms)
{
    QDeadlineTimer deadline(ms);
    while (m_state == QProcess::Starting && !deadline.hasExpired())
        Receive(static_cast<int>(deadline.remainingTime()));
    // Also true for a program that ran and finished within the wait, as long as no failure was
    // reported and the connection is still open.
    return m_state == QProcess::Running ||
           (m_state == QProcess::NotRunning && m_failure.empty() && m_socket != NoSocket);
}

bool HostProcess::waitForReadyRead(int ms)
{
    QDeadlineTimer deadline(ms);
    // Output and error bytes are counted together, so new bytes on either channel end the wait.
    const qsizetype before = m_out.size() + m_err.size();
    while (m_socket != NoSocket && m_out.size() + m_err.size() == before && !deadline.hasExpired()) {
        Receive(static_cast<int>(deadline.remainingTime()));
        // A finished program with nothing new sends nothing more, so the wait ends at once.
        if (m_state == QProcess::NotRunning && m_out.size() + m_err.size() == before)
            return false;
    }
    return m_out.size() + m_err.size() > before;
}

bool HostProcess::waitForFinished(int ms)
{
    QDeadlineTimer deadline(ms);
    while (m_state != QProcess::NotRunning && m_socket != NoSocket && !deadline.hasExpired())
        Receive(static_cast<int>(deadline.remainingTime()));
    // A lost broker ends the loop as CrashExit and gives true; a start failure gives false.
    return m_state == QProcess::NotRunning && m_failure.empty();
}

QByteArray HostProcess::readLine()
{
    const qsizetype end = m_out.indexOf('\n');
    // With no newline yet, all buffered output is returned.
    const QByteArray line = end < 0 ? m_out : m_out.left(end + 1);
    m_out.remove(0, line.size());
    return line;
}

QByteArray HostProcess::readAllStandardOutput()
{
    // Takes whatever has already arrived without waiting; Receive(0) turns false once nothing is
    // ready or the connection is gone.
    while (Receive(0)) {
    }
    return std::exchange(m_out, {});
}

QByteArray HostProcess::readAllStandardError()
{
    while (Receive(0)) {
    }
    return std::exchange(m_err, {});
}

void HostProcess::sendSignal(int signal)
{
    // A signal goes as a "G" line with its number; nothing is sent once the program has ended.
    if (m_state != QProcess::NotRunning)
        Send("G " + std::to_string(signal) + "\n");
}

void HostProcess::terminate()
{
    sendSignal(SignalTerminate);
}

void HostProcess::kill()
{
    sendSignal(SignalKill);
}
