#include <gtest/gtest.h>

#include <QList>

#include "operations/RequestLedger.h"

namespace {

// Requests with their CRC. The ledger looks only at the shape of a frame, so the replies carry a
// placeholder CRC.
const QByteArray kReadBlock0 = QByteArray::fromHex("0103C00000107806");  // 16 registers at C000
const QByteArray kReadBlock1 = QByteArray::fromHex("0103C020001079CC");  // 16 registers at C020
const QByteArray kCommTest = QByteArray::fromHex("01040000002CF1D7");    // 44 input registers
const QByteArray kSuffixWrite = QByteArray::fromHex("0110C001000004000000006384");

QByteArray Reply(const char* hex) {
    return QByteArray::fromHex(hex) + QByteArray::fromHex("0000");
}
QByteArray ReadReply(int bytes) {
    return QByteArray::fromHex("0103") + char(bytes) + QByteArray(bytes, '\x11') +
           QByteArray::fromHex("0000");
}

TEST(RequestLedger, AReplyCanAnswerOnlyItsOwnFunctionOrAnExceptionToIt) {
    const struct {
        const QByteArray& request;
        QByteArray reply;
        bool answers;
    } cases[] = {
        {kReadBlock0, ReadReply(32), true},
        {kReadBlock0, ReadReply(30), false},  // fewer registers than asked for
        {kReadBlock0, Reply("018302"), true},
        {kReadBlock0, Reply("0183020000"), false},  // an exception has no more bytes
        {kReadBlock0, Reply("019002"), false},      // the exception to a write
        {kReadBlock0, Reply("018401"), false},      // the exception to a test
        {kReadBlock0, Reply("028302"), false},      // another slave
        {kCommTest, ReadReply(88).replace(1, 1, "\x04"), true},
        {kCommTest, Reply("018401"), true},
        {kCommTest, Reply("018302"), false},
        {kCommTest, Reply("019003"), false},
        {kSuffixWrite, Reply("0110C0010000"), true},
        {kSuffixWrite, Reply("0110C0010004"), false},  // the echo of another count
        {kSuffixWrite, Reply("019003"), true},
        {kSuffixWrite, Reply("018302"), false},
        {kSuffixWrite, Reply("018401"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplyCanAnswer(c.request, c.reply), c.answers)
            << c.request.toHex(' ').toStdString() << " <- " << c.reply.toHex(' ').toStdString();
}

// A reply is taken for the oldest open request it can answer; it is ambiguous when a later one,
// sent before the reply began and not the same frame, could have brought it as well.
TEST(RequestLedger, AReplyThatAnotherOpenRequestCouldHaveBroughtIsAmbiguous) {
    const struct {
        const char* what;
        QList<QByteArray> sent;
        qint64 sentBefore;
        QByteArray reply;
        qint64 seq;  // -1: none found
        bool ambiguous;
    } cases[] = {
        {"two blocks of the same size", {kReadBlock0, kReadBlock1}, 2, ReadReply(32), 0, true},
        {"the later block sent after the reply began",
         {kReadBlock0, kReadBlock1},
         1,
         ReadReply(32),
         0,
         false},
        {"the same block asked twice", {kReadBlock0, kReadBlock0}, 2, ReadReply(32), 0, false},
        {"a test in between", {kReadBlock0, kCommTest, kReadBlock1}, 3, ReadReply(32), 0, true},
        {"a block then a write", {kReadBlock0, kSuffixWrite}, 2, ReadReply(32), 0, false},
        {"an exception to both blocks", {kReadBlock0, kReadBlock1}, 2, Reply("018302"), 0, true},
        {"an exception to the write only",
         {kReadBlock0, kSuffixWrite},
         2,
         Reply("019003"),
         1,
         false},
        {"the test's answer",
         {kReadBlock0, kCommTest},
         2,
         ReadReply(88).replace(1, 1, "\x04"),
         1,
         false},
        {"a reply that began before any request", {kReadBlock0}, 0, ReadReply(32), -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRequestLedger ledger;
        for (const QByteArray& frame : c.sent)
            ledger.Sent(frame);
        const TRequestLedger::TSettled settled = ledger.Settle(c.reply, c.sentBefore);
        EXPECT_EQ(settled.Found, c.seq >= 0);
        EXPECT_EQ(settled.Seq, c.seq);
        EXPECT_EQ(settled.Ambiguous, c.ambiguous);
        EXPECT_EQ(settled.Request, c.sent.value(c.seq));
    }
}

}  // namespace
