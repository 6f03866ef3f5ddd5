/*
 * Runs the simulator and quorrin-cli as child processes for the tests, and talks to the simulator
 * as a Modbus master. TSimProcess collects the child's standard output into whole lines in FLines.
 * The constructor's port and PTY scan, WaitForLine and CountLines all read those lines. TSimClient
 * builds Receive and Transact on each link's Send and ReadSome, over a QTcpSocket or a raw PTY
 * descriptor. Free helpers frame requests with their CRC, produce the default memory pattern, run
 * the CLI and read the suffix number from a state file.
 */
#include "sim/SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cerrno>

#include "protocol/CRC16.h"

TSimProcess::TSimProcess(const QStringList& options) {
    FProcess.start(QStringLiteral(QUORRIN_SIM_PATH), options);
    if (!FProcess.waitForStarted(5000))
        return;
    if (!WaitForLine(QStringLiteral("READY")))
        return;
    for (const QString& line : FLines) {
        if (line.startsWith(QStringLiteral("LISTEN tcp 127.0.0.1:")))
            FPort = quint16(line.section(u':', -1).toUInt());
        if (line.startsWith(QStringLiteral("PTY ")))
            FPtyPath = line.mid(4);
    }
    FStarted = true;
}

// A child still running here gets SIGKILL and up to 5 s to be reaped.
TSimProcess::~TSimProcess() {
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

// Waits only when nothing is buffered, so pending output costs no delay. A tail without a newline
// stays in FPartial until a later read completes it. Standard error is left for ErrorOutput.
void TSimProcess::ReadOutput(int waitMs) {
    if (FProcess.bytesAvailable() == 0)
        FProcess.waitForReadyRead(waitMs);
    FPartial += FProcess.readAllStandardOutput();
    qsizetype end;
    while ((end = FPartial.indexOf('\n')) >= 0) {
        FLines.append(QString::fromUtf8(FPartial.left(end)));
        FPartial.remove(0, end + 1);
    }
}

// Lines read earlier count too, so a second wait for the same text succeeds at once. On expiry or
// exit, one last non-blocking read picks up late output before the final check.
bool TSimProcess::WaitForLine(const QString& text, std::chrono::milliseconds deadline) {
    QDeadlineTimer timer(deadline);
    for (;;) {
        if (CountLines(text) > 0)
            return true;
        if (timer.hasExpired() || FProcess.state() == QProcess::NotRunning) {
            ReadOutput(0);
            return CountLines(text) > 0;
        }
        ReadOutput(20);
    }
}

// Counts substring matches, so longer lines that contain the text count as well.
int TSimProcess::CountLines(const QString& text) const {
    int n = 0;
    for (const QString& line : FLines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

void TSimProcess::Signal(int signal) {
    // A simulator that has ended by itself has no process id any more, and kill() with 0 would
    // signal the whole process group: the test, and whatever started it.
    const qint64 pid = FProcess.processId();
    if (FProcess.state() == QProcess::NotRunning || pid <= 0)
        return;
    ::kill(pid_t(pid), signal);
}

// On a process that has already ended, Signal does nothing and WaitForExit returns the code it
// ended with.
int TSimProcess::Stop(int signal) {
    Signal(signal);
    return WaitForExit();
}

// Polls in 20 ms reads, which keep stdout drained. Returns -1 when the process is still running
// after 5 s or ended by a crash.
int TSimProcess::WaitForExit() {
    QDeadlineTimer timer(std::chrono::seconds(5));
    while (FProcess.state() != QProcess::NotRunning && !timer.hasExpired())
        ReadOutput(20);
    ReadOutput(0);
    if (FProcess.state() != QProcess::NotRunning || FProcess.exitStatus() != QProcess::NormalExit)
        return -1;
    return FProcess.exitCode();
}

// ReadSome appends everything it gets, so the result can exceed count, or fall short when the
// deadline passes first.
QByteArray TSimClient::Receive(int count, std::chrono::milliseconds deadline) {
    QByteArray result;
    QDeadlineTimer timer(deadline);
    while (result.size() < count && !timer.hasExpired())
        ReadSome(result, 10);
    return result;
}

// Nothing is discarded before sending, so unread bytes from an earlier reply come back first.
QByteArray TSimClient::Transact(const QByteArray& request, int replyLength) {
    Send(request);
    return Receive(replyLength);
}

TTcpClient::TTcpClient(quint16 port) {
    // A literal loopback address: no name lookup.
    FSocket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    FSocket.waitForConnected(3000);
}

// waitForReadyRead lets the socket process events, which is how the peer's close turns the state
// to unconnected.
bool TTcpClient::WaitForClose(std::chrono::milliseconds deadline) {
    QDeadlineTimer timer(deadline);
    while (FSocket.state() != QAbstractSocket::UnconnectedState && !timer.hasExpired())
        FSocket.waitForReadyRead(10);
    return FSocket.state() == QAbstractSocket::UnconnectedState;
}

void TTcpClient::Send(const QByteArray& bytes) {
    FSocket.write(bytes);
    FSocket.waitForBytesWritten(1000);
}

void TTcpClient::ReadSome(QByteArray& into, int waitMs) {
    if (FSocket.bytesAvailable() == 0)
        FSocket.waitForReadyRead(waitMs);
    into += FSocket.readAll();
}

// O_NOCTTY keeps the PTY from becoming the test's controlling terminal. O_NONBLOCK makes reads
// wait through poll instead of blocking. cfmakeraw turns off echo, line buffering and byte
// translation, so frames pass unchanged. On failure FFd stays negative, which Opened() reports.
TPtyClient::TPtyClient(const QString& path) {
    FFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FFd < 0)
        return;
    termios raw{};
    ::tcgetattr(FFd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(FFd, TCSANOW, &raw);
}

TPtyClient::~TPtyClient() {
    if (FFd >= 0)
        ::close(FFd);
}

// Partial writes, EAGAIN and EINTR loop again at once; any other error gives up and leaves the
// rest unsent.
void TPtyClient::Send(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

// At most 4096 bytes per call; nothing is appended on timeout, poll error or end of file.
void TPtyClient::ReadSome(QByteArray& into, int waitMs) {
    pollfd p{FFd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return;
    char buffer[4096];
    const ssize_t n = ::read(FFd, buffer, sizeof buffer);
    if (n > 0)
        into.append(buffer, n);
}

// Any link name other than "pty" selects TCP.
std::unique_ptr<TSimClient> ConnectClient(const QString& link, const TSimProcess& sim) {
    if (link == QStringLiteral("pty"))
        return std::make_unique<TPtyClient>(sim.PtyPath());
    return std::make_unique<TTcpClient>(sim.Port());
}

// Each int is cut to one byte, so the values belong in 0..255.
QByteArray Frame(std::initializer_list<int> bytes) {
    QByteArray frame;
    for (const int b : bytes)
        frame.append(char(b));
    return Frame(frame);
}

QByteArray Frame(const QByteArray& bytes) {
    const quint8 n = quint8(bytes.size());
    const quint8 low = CRC16Low(AsBytes(bytes), n);
    const quint8 high = CRC16High(AsBytes(bytes), n);
    // The CRC goes out low byte first.
    return bytes + char(low) + char(high);
}

// Offset 4032 with count 2 gives 16 and 17, since 4032 = 16 × 251 + 16.
QByteArray DefaultBytes(int offset, int count) {
    QByteArray bytes;
    for (int k = offset; k < offset + count; ++k)
        bytes.append(char(k % 251));
    return bytes;
}

// prepare runs before the start and during once the CLI has started. QTest::qWait keeps events
// processed while waiting up to 120 s. Exit stays -1 if the CLI never starts, and is -2 after a
// crash exit. Output is read in one go after the end.
TCliRun RunCli(const QStringList& arguments, const std::function<void(QProcess&)>& prepare,
               const std::function<void(QProcess&)>& during) {
    QProcess cli;
    if (prepare)
        prepare(cli);
    cli.start(QStringLiteral(QUORRIN_CLI_PATH), arguments);
    TCliRun run;
    if (!cli.waitForStarted(5000))
        return run;
    if (during)
        during(cli);
    QDeadlineTimer deadline(std::chrono::seconds(120));
    while (cli.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    run.Exit = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -2;
    run.Out = QString::fromUtf8(cli.readAllStandardOutput());
    run.Err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // Empty when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A missing file, bad JSON or an absent record yields no bytes, so -1. "FFFFFFFF" gives 0xFF |
// 0xFF << 8 = 65535.
int HeldSuffixNumber(const QString& stateFile) {
    const QJsonObject records = QJsonDocument::fromJson(ReadAll(stateFile))
                                    .object()
                                    .value(QStringLiteral("records"))
                                    .toObject();
    const QByteArray bytes =
        QByteArray::fromHex(records.value(QStringLiteral("CFF1")).toString().toLatin1());
    return bytes.size() == 4 ? quint8(bytes[2]) | (quint8(bytes[3]) << 8) : -1;
}
