/*
 * Gives the serial port and the LAN client one request-by-request interface. Each link's read
 * notification runs inside Guard and hands bytes to Arrived, which appends them to FReceived and
 * emits Wake. WaitUntil runs a nested QEventLoop that ends on Wake once ready() holds or an error
 * is stored, on a one-shot deadline timer, or, when polling, on a 2 ms check. A stored error is
 * raised before and after each wait.
 */
#include "link/LinkIo.h"

#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <climits>
#include <utility>

#include "app/Errors.h"
#include "link/ClientSocket.h"
#include "link/ComPort.h"

TLinkIo::~TLinkIo() = default;

QByteArray TLinkIo::Take() {
    // The buffered bytes are returned and FReceived is left empty, so each byte is taken once.
    return std::exchange(FReceived, {});
}

QByteArray TLinkIo::TakeEverything() {
    // A failure to read is left to the notification that follows.
    try {
        ReadWaiting();
    } catch (...) {
    }
    return Take();
}

void TLinkIo::Arrived(const QByteArray& bytes) {
    FReceived += bytes;
    emit Wake();
}

void TLinkIo::Fail(std::exception_ptr error) {
    // Only the first error is kept; later ones are dropped until RaisePendingError raises it.
    if (!FError)
        FError = error;
    emit Wake();
}

void TLinkIo::RaisePendingError() {
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
}

bool TLinkIo::WaitUntil(const std::function<bool()>& ready, QDeadlineTimer deadline, bool poll) {
    RaisePendingError();
    // Already ready: returns without running the loop, so no notification is processed here.
    if (ready())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto look = [&] {
        // FError is tested first, so an error ends the wait even when ready() would never hold.
        if (FError || ready())
            loop.quit();
    };
    connect(this, &TLinkIo::Wake, &loop, look);
    // What makes progress without a notification of its own (a connection being made) is looked
    // at every few milliseconds.
    QTimer pollTimer;
    pollTimer.setInterval(2);
    connect(&pollTimer, &QTimer::timeout, &loop, look);
    if (poll)
        pollTimer.start();
    const qint64 left = deadline.remainingTime();
    // An expired deadline gives 0 and the loop never runs; a forever deadline gives -1, the timer
    // stays off, and only look can end the loop. 5000 ms left starts a 5000 ms timer; anything
    // beyond INT_MAX is clamped.
    if (left == 0)
        return ready();
    if (left > 0)
        timer.start(int(qMin<qint64>(left, INT_MAX)));
    loop.exec();
    RaisePendingError();
    return ready();
}

bool TLinkIo::WaitForBytes(QDeadlineTimer deadline) {
    return WaitUntil([this] { return !FReceived.isEmpty(); }, deadline);
}

// ---- serial ---------------------------------------------------------------------------------

TSerialLinkIo::TSerialLinkIo(const QString& port, int baudRate, TParityBits parity)
    : FPort(std::make_unique<TComPort>()) {
    FPort->SetPort(port);
    FPort->SetBaudRate(baudRate);
    FPort->Parity().SetBits(parity);
    FPort->Buffer().SetInputSize(0);
    FPort->Buffer().SetOutputSize(0);
    connect(FPort.get(), &TComPort::OnRxChar, this,
            [this](int count) { Guard([&] { ReadBytes(count); }); });
}

TSerialLinkIo::~TSerialLinkIo() = default;

void TSerialLinkIo::ReadBytes(int count) {
    QString text;
    FPort->ReadStr(text, count);
    // ReadStr yields one character per byte with the byte's value as its code, so toLatin1
    // restores every byte unchanged.
    Arrived(text.toLatin1());
}

void TSerialLinkIo::ReadWaiting() {
    if (FPort->Connected() && FPort->InputCount() > 0)
        ReadBytes(FPort->InputCount());
}

void TSerialLinkIo::Open(QDeadlineTimer) {
    FPort->Open();
}

void TSerialLinkIo::Close() {
    FPort->Close();
}

void TSerialLinkIo::Send(const QByteArray& frame) {
    if (FPort->Write(frame.constData(), int(frame.size())) != frame.size())
        throw EComPort(EComPort::WriteFailed, ETIMEDOUT);
}

QString TSerialLinkIo::Describe() const {
    const TParityBits parity = FPort->Parity().Bits();
    // Any parity other than None or Even is shown as 'O'.
    const QChar framing = parity == TParityBits::None   ? u'N'
                          : parity == TParityBits::Even ? u'E'
                                                        : u'O';
    // "COM3", 38400, Even gives "serial 3 38400 8E1"; mid(3) drops the "COM" prefix.
    return QStringLiteral("serial %1 %2 8%3")
               .arg(FPort->Port().mid(3))
               .arg(FPort->BaudRate())
               .arg(framing) +
           u'1';
}

QString TSerialLinkIo::Name() const {
    // Before an open has mapped a device, the name falls back to the text after "COM".
    return FPort->DevicePath().isEmpty() ? FPort->Port().mid(3) : FPort->DevicePath();
}

int TSerialLinkIo::LineSpeed() const {
    return FPort->BaudRate();
}

int TSerialLinkIo::BitsPerByte() const {
    // Start, 8 data and stop bits make 10; a parity bit makes 11.
    return FPort->Parity().Bits() == TParityBits::None ? 10 : 11;
}

// ---- LAN ------------------------------------------------------------------------------------

TLanLinkIo::TLanLinkIo(const QString& host, int port) : FClient(std::make_unique<TClientSocket>()) {
    FClient->SetHost(host);
    FClient->SetPort(port);
    connect(FClient.get(), &TClientSocket::OnRead, this,
            [this](QObject*, TCustomWinSocket* socket) {
                Guard([&] { Arrived(socket->ReceiveText()); });
            });
}

TLanLinkIo::~TLanLinkIo() = default;

void TLanLinkIo::ReadWaiting() {
    if (FClient->Active() && FClient->Socket()->ReceiveLength() > 0)
        Arrived(FClient->Socket()->ReceiveText());
}

void TLanLinkIo::Open(QDeadlineTimer deadline) {
    FClient->Open();
    // A connection being made sends no Wake, so Active() is polled. On timeout the attempt is
    // abandoned before raising.
    if (!WaitUntil([this] { return FClient->Active(); }, deadline, true)) {
        FClient->Close();
        throw ESocketError(QStringLiteral("no connection to %1:%2 in time")
                               .arg(FClient->Host())
                               .arg(TClientSocket::EffectivePort(FClient->Port())));
    }
}

void TLanLinkIo::Close() {
    FClient->Close();
}

void TLanLinkIo::Send(const QByteArray& frame) {
    // Checked first so a closed connection gets its own message; SendBuf's 0 when not connected,
    // or its -1 on would-block, would otherwise count as a short send.
    if (!FClient->Active())
        throw ESocketError(QStringLiteral("the connection was closed"));
    if (FClient->Socket()->SendBuf(frame.constData(), int(frame.size())) != frame.size())
        throw ESocketError(QStringLiteral("the connection did not take the whole frame"));
}

QString TLanLinkIo::Describe() const {
    return QStringLiteral("lan %1:%2")
        .arg(FClient->Host())
        .arg(TClientSocket::EffectivePort(FClient->Port()));
}

QString TLanLinkIo::Name() const {
    return QStringLiteral("%1:%2")
        .arg(FClient->Host())
        .arg(TClientSocket::EffectivePort(FClient->Port()));
}
