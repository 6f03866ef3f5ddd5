/*
 * Tests how the main window collects reply bytes from the serial and LAN links, shows them on the
 * RX monitor and turns them into write results or resend requests. The ReceivePath fixture
 * connects the window, holds its timers and then drives everything by hand: bytes go out from the
 * controller side through the pseudo-terminal or the LAN peer, and Tick10 advances the window's 10
 * ms tick, on which a reply is handled once its window closes. Pending sets a write mark and sends
 * WriteRequest, so WriteReply can answer it. Outcomes are read back from OpState, the Mm_RX text
 * and the Dialogs recorder. Each test connects first and holds the timers before sending anything.
 */
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include "app/ErrorBox.h"
#include "link/ComPort.h"
#include "operations/OperationState.h"
#include "operations/PendingMarks.h"
#include "protocol/ReceivePath.h"
#include "support/LinkedWindowFixture.h"
#include "widgets/SCLED.h"

namespace {

// The serial text carries one byte per QChar, while the LAN text carries two hex digits per byte.
// Both give the same bytes and an upper-case monitor line with a blank after each byte.
TEST(ReplyDecoding, SerialAndLanTextsGiveTheSameBytesAndTheirOwnLines) {
    QString serial;
    for (int b : {0x01, 0x80, 0xFF, 0x00})
        serial += QChar(b);
    const TReplyText s = DecodeSerialReply(serial);
    EXPECT_EQ(s.Bytes, QByteArray::fromHex("0180FF00"));
    EXPECT_EQ(s.MonitorLine, QStringLiteral("01 80 FF 00 "));
    // A one-byte serial reply has no trailing blank, unlike the LAN line "01 " just below.
    EXPECT_EQ(DecodeSerialReply(QString(QChar(1))).MonitorLine, QStringLiteral("01"));

    const TReplyText lan = DecodeLanReply(QStringLiteral("0180FF00"));
    EXPECT_EQ(lan.Bytes, QByteArray::fromHex("0180FF00"));
    EXPECT_EQ(lan.MonitorLine, QStringLiteral("01 80 FF 00 "));
    EXPECT_EQ(DecodeLanReply(QStringLiteral("01")).MonitorLine, QStringLiteral("01 "));
    // An odd trailing digit makes no byte, and an empty LAN text gives an empty monitor line.
    EXPECT_EQ(DecodeLanReply(QStringLiteral("0")).Bytes, QByteArray()) << "a lone digit is dropped";
    EXPECT_EQ(DecodeLanReply(QString()).MonitorLine, QString());
}

class ReceivePath : public LinkedWindowFixture {
protected:
    // Sends raw bytes from the controller side and lets the window collect and handle them.
    void SerialReply(const QByteArray& bytes) {
        Pty->Send(bytes);
        // The test waits for collection to start and for every byte to reach RcvStr. Eleven ticks
        // then close the serial window, which is counted from the first chunk.
        ASSERT_TRUE(WaitForReplyStart());
        ASSERT_TRUE(WaitUntil([&] { return OpState.RcvStr.size() >= bytes.size(); }));
        Tick10(11);
    }
    QStringList RxLines() const { return W->Mm_RX->toPlainText().split(u'\n'); }
    // A write the window has sent and waits for, which WriteReply answers.
    void Pending(bool& mark) {
        // The mark is set before the request leaves, so it is already waiting when the echo is
        // handled.
        MarkPending(mark);
        Guard([&] { W->TXCommand(WriteRequest); });
    }

    // The echo repeats slave, function, address CFF1 and count 0000. Frame appends the CRC, which
    // the monitor shows as AE EE.
    const QByteArray WriteRequest = Frame(QByteArray::fromHex("0110CFF10000044E410700"));
    const QByteArray WriteReply = Frame(QByteArray::fromHex("0110CFF10000"));
};

TEST_F(ReceivePath, AcceptedWriteReplyReportsTheSuffixWriteOnceAndClearsTheMarks) {
    ConnectSerial();
    HoldTimers();
    Pending(OpState.SuffixWritePending);
    SerialReply(WriteReply);
    EXPECT_EQ(W->Mm_RX->toPlainText(), QStringLiteral("01 10 CF F1 00 00 AE EE "));
    EXPECT_TRUE(W->LED_RX->Animating()) << "the RX lamp blinks when a reply is handled";
    // Seen keeps every box since connecting, so the connect message comes first.
    ASSERT_EQ(Dialogs.Seen().size(), 2);  // "연결되었습니다!", then the result
    EXPECT_EQ(Dialogs.Seen()[1].text, QStringLiteral("Suffix 쓰기 완료!!"));
    EXPECT_EQ(Dialogs.Seen()[1].kind, QStringLiteral("plain"));
    EXPECT_FALSE(OpState.SuffixWritePending);
    EXPECT_FALSE(OpState.BoardSuffixWritePending);
    EXPECT_FALSE(OpState.HourWritePending);
    EXPECT_TRUE(OpState.RcvStr.isEmpty());
    // Thirty more ticks show that nothing left over reports the write a second time.
    Tick10(30);  // nothing more is shown
    EXPECT_EQ(Dialogs.Seen().size(), 2);
}

// The result box runs the event loop while the operator reads it: the answer to the test sent
// after the write, arriving meanwhile, is a reply of its own, neither glued to the echo nor
// thrown away with it.
TEST_F(ReceivePath, BytesArrivingWhileAResultBoxIsOpenAreTheNextReply) {
    ConnectSerial();
    HoldTimers();
    Pending(OpState.SuffixWritePending);
    Guard([&] { W->TXCommand(QByteArray::fromHex("01040000002CF1D7")); });
    const QByteArray answer = Frame(QByteArray::fromHex("010458") + QByteArray(88, '\x07'));
    // The callback runs while the result box is open. The answer must be collected and handled
    // there as a reply of its own, inside the box's event loop.
    Dialogs.AnswerSlowly(std::chrono::milliseconds(0), QStringLiteral("OK"), [&] {
        Pty->Send(answer);
        EXPECT_TRUE(WaitUntil([&] { return OpState.RcvStr.size() >= answer.size(); }));
        EXPECT_EQ(OpState.RcvStr.size(), answer.size());
        Tick10(11);
    });
    SerialReply(WriteReply);
    ASSERT_TRUE(WaitUntil([&] { return Dialogs.SlowAnswer().answered; }));
    EXPECT_EQ(Dialogs.SlowAnswer().text, QStringLiteral("Suffix 쓰기 완료!!"));
    // Two monitor lines, the echo's and the answer's, show that the two replies were not joined.
    EXPECT_EQ(RxLines(), (QStringList{QStringLiteral("01 10 CF F1 00 00 AE EE "),
                                      QString::fromLatin1(answer.toHex(' ').toUpper()) + u' '}));
    EXPECT_FALSE(OpState.ResendFlag) << "the answer's CRC was found good";
    // The write request was settled by its echo and none other than the test stays open.
    EXPECT_FALSE(OpState.Requests.AnyOpenBesidesTests());
    EXPECT_EQ(Dialogs.Seen().size(), 2) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_F(ReceivePath, DispatchByPendingMarkAndFunctionCode) {
    ConnectSerial();
    HoldTimers();
    const QByteArray exception = Frame(QByteArray::fromHex("019003"));
    const struct {
        bool suffix, board, hour;
        QByteArray reply;
        QString shown;
    } cases[] = {
        {false, true, false, WriteReply, QStringLiteral("Suffix 쓰기 완료!!")},
        {true, false, false, exception, QStringLiteral("Suffix 쓰기 에러 발생!!")},
        {false, false, true, WriteReply, QStringLiteral("Hour 쓰기 완료!!")},
        {false, false, true, exception, QStringLiteral("Hour 쓰기 에러 발생!!")},
        {true, false, true, exception, QStringLiteral("Suffix 쓰기 에러 발생!!")},  // suffix first
        {false, false, false, WriteReply, QString()},  // nothing waits: nothing shown
    };
    for (const auto& c : cases) {
        Dialogs.Clear();
        for (const auto& [wanted, mark] : {std::pair{c.suffix, &OpState.SuffixWritePending},
                                           std::pair{c.board, &OpState.BoardSuffixWritePending},
                                           std::pair{c.hour, &OpState.HourWritePending}}) {
            if (wanted)
                MarkPending(*mark);
        }
        Guard([&] { W->TXCommand(WriteRequest); });
        SerialReply(c.reply);
        // An empty expected text means no box at all.
        const QStringList expected = c.shown.isEmpty() ? QStringList() : QStringList{c.shown};
        EXPECT_EQ(Dialogs.Texts(), expected) << c.reply.toHex().toStdString();
        EXPECT_FALSE(OpState.SuffixWritePending || OpState.BoardSuffixWritePending ||
                     OpState.HourWritePending);
    }
}

// An echo already waiting in the port's queue when a write leaves came before that write, even
// when the window has not been told of it yet: it never reports the write done.
TEST_F(ReceivePath, BytesQueuedBeforeAWriteLeavesAreNeverItsEcho) {
    ConnectSerial();
    HoldTimers();
    Pty->Send(WriteReply);
    // The test waits up to five seconds for the whole echo to sit in the port's input queue before
    // the write is sent. The loop ends either way.
    QDeadlineTimer queued(5000);
    while (W->ComPort1->InputCount() < WriteReply.size() && !queued.hasExpired())
        QThread::yieldCurrentThread();
    Pending(OpState.SuffixWritePending);
    ASSERT_TRUE(WaitUntil([&] { return OpState.RcvStr.size() >= WriteReply.size(); }));
    Tick10(11);
    // Other boxes may appear, so only the absence of the done message is checked.
    EXPECT_FALSE(Dialogs.Texts().contains(QStringLiteral("Suffix 쓰기 완료!!")))
        << Dialogs.Texts().join(u'|').toStdString();
}

TEST_F(ReceivePath, BadCrcSetsResendAndCancelsTheWriteSilently) {
    ConnectSerial();
    HoldTimers();
    QByteArray damaged = WriteReply;
    // Flipping one bit of an address byte keeps the frame's shape but breaks its CRC.
    damaged[3] = char(damaged[3] ^ 0x01);
    Pending(OpState.SuffixWritePending);
    SerialReply(damaged);
    EXPECT_TRUE(OpState.ResendFlag);
    EXPECT_FALSE(OpState.SuffixWritePending);
    // The only box is the connect message: a bad CRC clears the mark without a result.
    EXPECT_EQ(Dialogs.Seen().size(), 1) << "only the connect message";
}

TEST_F(ReceivePath, AReplyFromAnotherSlaveIsShownAndOtherwiseIgnored) {
    ConnectSerial();
    HoldTimers();
    Pending(OpState.HourWritePending);
    OpState.ResendFlag = true;
    // The slave byte 2 differs from the window's slave, so the reply is shown but not dispatched.
    SerialReply(Frame(QByteArray::fromHex("0210CFF10000")));
    EXPECT_EQ(RxLines().size(), 1);
    EXPECT_TRUE(OpState.ResendFlag) << "left as it was";
    // The mark is cleared even though no result is reported.
    EXPECT_FALSE(OpState.HourWritePending);
    EXPECT_EQ(Dialogs.Seen().size(), 1);
}

TEST_F(ReceivePath, HighBytesOnTheSerialLinkAreCheckedAsBytes) {
    ConnectSerial();
    HoldTimers();
    // A read reply full of bytes above 0x7F; an idle sweep kind only clears the resend flag, which
    // shows that the CRC was found good.
    OpState.MemoryJobActive = true;
    OpState.MemoryJob = 3;
    OpState.ResendFlag = true;
    const QByteArray reply = Frame(QByteArray::fromHex("010304FF80C0FE"));
    SerialReply(reply);
    EXPECT_FALSE(OpState.ResendFlag);
    EXPECT_EQ(W->Mm_RX->toPlainText(),
              QString::fromLatin1(reply.toHex(' ').toUpper()) + QStringLiteral(" "));
}

TEST_F(ReceivePath, OneByteSerialReplyHasNoTrailingBlankAndFailsTheCrc) {
    ConnectSerial();
    HoldTimers();
    // A single byte cannot hold a CRC, so the check fails and resend is set.
    SerialReply(QByteArray::fromHex("01"));
    EXPECT_EQ(W->Mm_RX->toPlainText(), QStringLiteral("01"));
    EXPECT_TRUE(OpState.ResendFlag);
}

TEST_F(ReceivePath, SerialWindowIsElevenTicksFromTheFirstChunk) {
    ConnectSerial();
    HoldTimers();
    Pty->Send(WriteReply.left(4));
    ASSERT_TRUE(WaitForReplyStart());
    Tick10(10);
    EXPECT_TRUE(OpState.RcvActive) << "ten ticks only count down";
    // The first of these two ticks is the eleventh, which handles whatever has arrived so far.
    Tick10(2);  // the 11th handles the first chunk
    EXPECT_FALSE(OpState.RcvActive);
    Pty->Send(WriteReply.mid(4));
    ASSERT_TRUE(WaitForReplyStart());
    Tick10(11);
    EXPECT_EQ(RxLines(),
              (QStringList{QStringLiteral("01 10 CF F1 "), QStringLiteral("00 00 AE EE ")}));
    // Each half is checked on its own, so neither passes.
    EXPECT_TRUE(OpState.ResendFlag) << "each half fails its CRC";
}

TEST_F(ReceivePath, ALaterSerialChunkDoesNotExtendTheWindow) {
    ConnectSerial();
    HoldTimers();
    Pty->Send(WriteReply.left(3));
    ASSERT_TRUE(WaitForReplyStart());
    Tick10(5);
    Pty->Send(WriteReply.mid(3));
    ASSERT_TRUE(WaitUntil([&] { return OpState.RcvStr.size() == WriteReply.size(); }));
    // The second chunk left the count at 5, and six more ticks make the eleven.
    EXPECT_EQ(OpState.RcvIdleTicks, 5);
    Tick10(6);
    EXPECT_EQ(RxLines().size(), 1);
}

TEST_F(ReceivePath, ASerialReplyStillArrivingKeepsItsWindowOpen) {
    // The 93-byte test answer at 9600 bit/s with parity takes 107 ms, and a USB adapter hands
    // it over in chunks: its tail comes just before the 11th tick.
    ConnectSerial();
    HoldTimers();
    const QByteArray answer = Frame(QByteArray::fromHex("010458") + QByteArray(88, '\x01'));
    Pty->Send(answer.left(80));
    ASSERT_TRUE(WaitForReplyStart());
    Tick10(10);
    Pty->Send(answer.mid(80));
    ASSERT_TRUE(WaitUntil([&] { return OpState.RcvStr.size() == answer.size(); }));
    // This is the eleventh tick. Here a chunk within two ticks keeps the window open one tick
    // longer, unlike the case of a later chunk that does not extend it.
    Tick10(1);
    EXPECT_TRUE(OpState.RcvActive) << "a chunk came less than two ticks ago";
    Tick10(1);
    EXPECT_FALSE(OpState.RcvActive);
    EXPECT_EQ(RxLines().size(), 1);
    // Each byte takes three characters, two digits and a blank, so 93 bytes give 279.
    EXPECT_EQ(W->Mm_RX->toPlainText().size(), 93 * 3);
    EXPECT_FALSE(OpState.ResendFlag) << "one reply, with a good CRC";
}

TEST_F(ReceivePath, ASlaveIdOutsideTheByteRangeNeverMatchesAReply) {
    // The reply's byte is compared with the whole number: 257 is not slave 1.
    ConnectSerial(QStringLiteral("257"));
    HoldTimers();
    OpState.SuffixWritePending = true;
    SerialReply(WriteReply);
    EXPECT_EQ(Dialogs.Seen().size(), 1) << "no result shown";
    EXPECT_FALSE(OpState.SuffixWritePending);
}

TEST_F(ReceivePath, LanChunksFiveTicksApartAreOneReply) {
    ConnectLan();
    HoldTimers();
    Pending(OpState.SuffixWritePending);
    Peer->write(WriteReply.left(5));
    Peer->flush();
    // On the LAN path RcvStr holds two hex characters per byte, so 5 bytes count 10 and all 8
    // count 16.
    ASSERT_TRUE(WaitUntil([] { return OpState.RcvStr.size() == 10; }));
    Tick10(5);
    Peer->write(WriteReply.mid(5));
    Peer->flush();
    ASSERT_TRUE(WaitUntil([] { return OpState.RcvStr.size() == 16; }));
    // The window restarts at 10 on each LAN chunk. It is handled on the eleventh tick after the
    // last chunk, so the monitor stays empty after ten.
    EXPECT_EQ(OpState.RcvIdleTicks, 10) << "every LAN chunk restarts the window";
    Tick10(10);
    EXPECT_TRUE(W->Mm_RX->toPlainText().isEmpty());
    Tick10(1);
    EXPECT_EQ(W->Mm_RX->toPlainText(), QStringLiteral("01 10 CF F1 00 00 AE EE "));
    EXPECT_EQ(Dialogs.Texts().last(), QStringLiteral("Suffix 쓰기 완료!!"));
}

TEST_F(ReceivePath, AnEmptyLanReadStartsTheWindowAndGivesAnEmptyLine) {
    ConnectLan(QStringLiteral("1"));
    HoldTimers();
    // A read that finds nothing still starts collection. The empty reply gives one empty monitor
    // line and leaves the resend flag set.
    W->ClientRead();
    EXPECT_TRUE(OpState.RcvActive);
    OpState.ResendFlag = true;
    Tick10(11);
    EXPECT_EQ(W->Mm_RX->toPlainText(), QString());
    EXPECT_EQ(W->Mm_RX->blockCount(), 1);
    EXPECT_TRUE(OpState.ResendFlag) << "handled as a reply from another slave";
}

TEST_F(ReceivePath, ANonIntegerSlaveIdKeepsTheReplyAndShowsTheConversionError) {
    ConnectSerial();
    HoldTimers();
    OpState.SuffixWritePending = true;
    // The slave text is converted when the reply is handled. The failure shows the conversion
    // message as an error box, and both the mark and the collected bytes are kept.
    W->ED_Addr->setText(QStringLiteral("x1"));
    SerialReply(WriteReply);
    EXPECT_EQ(Dialogs.Texts().last(), QStringLiteral("'x1' is not a valid integer value."));
    EXPECT_EQ(Dialogs.Seen().last().kind, QStringLiteral("error"));
    EXPECT_TRUE(OpState.SuffixWritePending);
    EXPECT_EQ(OpState.RcvStr.size(), WriteReply.size());
}

TEST_F(ReceivePath, ClearEmptiesTheMonitorButNotAReplyBeingCollected) {
    ConnectSerial();
    HoldTimers();
    // One reply is fully handled first, so the monitor has a line to clear. Two more bytes then
    // start a new collection.
    SerialReply(WriteReply);
    Pty->Send(WriteReply.left(2));
    ASSERT_TRUE(WaitForReplyStart());
    W->BT_RXClearClick();
    EXPECT_TRUE(W->Mm_RX->toPlainText().isEmpty());
    EXPECT_EQ(OpState.RcvStr.size(), 2);
}

}  // namespace
