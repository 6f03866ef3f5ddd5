/*
 * Drives the real main window over a serial pty or a loopback TCP link, so a test can read what
 * the program sends and answer as the controller would. ConnectSerial or ConnectLan comes first;
 * TakeSent and Frame then carry the bytes each way. HoldTimers and Tick10 let the test step the 10
 * ms timer itself. LeaveNextBoxOpen and WaitForBoxLeftOpen pair up around a box that stays open
 * while the timers run.
 */
#include "support/LinkedWindowFixture.h"

#include <QTest>

#include "app/ErrorBox.h"
#include "link/ClientSocket.h"
#include "operations/OperationState.h"
#include "protocol/CRC16.h"
#include "widgets/DsFancyButton.h"

void LinkedWindowFixture::ConnectSerial(const QString& slaveId) {
    // OpState is program-wide, so resetting it keeps flags such as RcvActive left by an earlier
    // test out of this one.
    OpState = TOperationState();
    Start();
    Pty = std::make_unique<RawPty>();
    W->ED_Addr->setText(slaveId);
    W->EDComPort->setText(Pty->Path());
    W->CB_Baud->SetItemIndex(1);
    W->CB_Parity->SetItemIndex(0);
    // Given before the click, so any box that connecting raises is answered with that button.
    Dialogs.Answer(QStringLiteral("확인"));
    QTest::mouseClick(W->BT_Connect, Qt::LeftButton);
    ASSERT_TRUE(W->IsLinkOpen()) << "serial link did not open: "
                                 << Dialogs.Texts().join(u'|').toStdString();
}

void LinkedWindowFixture::ConnectLan(const QString& slaveId) {
    OpState = TOperationState();
    Start();
    Listener = std::make_unique<QTcpServer>();
    ASSERT_TRUE(Listener->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    W->ED_Addr->setText(slaveId);
    QTest::mouseClick(W->RGChoice->Button(1), Qt::LeftButton);
    W->ED_IPAddr->setText(QStringLiteral("127.0.0.1"));
    W->ED_Port->setText(QString::number(Listener->serverPort()));
    Dialogs.Answer(QStringLiteral("확인"));
    QTest::mouseClick(W->BT_Connect, Qt::LeftButton);
    // The memory buttons follow the link at the next 10 ms tick. Tests hold the timers right
    // after connecting, so wait for that tick: a click on a still disabled READ does nothing.
    ASSERT_TRUE(WaitUntil([&] {
        return W->IsLinkOpen() && Listener->hasPendingConnections() && W->BT_Read->isEnabled();
    }));
    // Taken here so that TakeSent reads from this socket instead of taking the connection itself.
    Peer = Listener->nextPendingConnection();
    ASSERT_NE(Peer, nullptr);
}

void LinkedWindowFixture::HoldTimers() {
    W->Timer10->stop();
    W->Timer50->stop();
}

void LinkedWindowFixture::Tick10(int times) {
    // Through the guard, as the timer's own wiring does.
    for (int i = 0; i < times; ++i)
        Guard([&] { W->Timer10Timer(); });
}

bool LinkedWindowFixture::WaitForReplyStart() {
    return WaitUntil([] { return OpState.RcvActive; });
}

QByteArray LinkedWindowFixture::Frame(const QByteArray& withoutCrc) const {
    QByteArray frame = withoutCrc;
    const auto n = static_cast<quint8>(frame.size());
    // Low CRC byte first, then high, both over the bytes before them: a 6-byte body comes back as
    // 8 bytes.
    frame.append(char(CRC16Low(AsBytes(withoutCrc), n)));
    frame.append(char(CRC16High(AsBytes(withoutCrc), n)));
    return frame;
}

QByteArray LinkedWindowFixture::TakeSent() {
    if (Pty)
        return Pty->Drain();
    // On the LAN link, a connection that has not been taken yet is taken here.
    if (Peer == nullptr && Listener && Listener->hasPendingConnections())
        Peer = Listener->nextPendingConnection();
    if (Peer == nullptr)
        return {};
    // A connection just taken from the listener has not looked at its socket yet.
    if (Peer->bytesAvailable() == 0)
        Peer->waitForReadyRead(50);
    return Peer->readAll();
}

void LinkedWindowFixture::LeaveNextBoxOpen(const QString& button) {
    SentWhileOpen.clear();
    // The first callback's read is thrown away, so SentWhileOpen holds only what was sent while
    // the box was open.
    Dialogs.AnswerSlowly(
        kLeftOpen, button, [this] { TakeSent(); }, [this] { SentWhileOpen = TakeSent(); });
}

bool LinkedWindowFixture::WaitForBoxLeftOpen() {
    // Allows the box's three seconds plus ten more, 13 s in all.
    return WaitUntil([&] { return Dialogs.SlowAnswer().answered; },
                     kLeftOpen + std::chrono::seconds(10));
}
