#include "SuffixWriteFixture.h"

namespace {

// A write whose reply never comes must not wait for ever: the next reply of any kind (a memory
// block, a communication test) would otherwise be reported as its result.
class PendingMarks : public WriteFixture {
protected:
    // Through the retry timer's tick, which runs the expiry first whatever the sweep does.
    void Expire(int ticks) {
        for (int i = 0; i < ticks; ++i)
            Guard([&] { W->Timer50Timer(); });
    }
};

TEST_F(PendingMarks, AnUnansweredWriteEndsInItsErrorAfterOneRetryPeriod) {
    ConnectSerial();
    HoldTimers();
    for (const TWrite& w : Writes) {
        const QByteArray request = ConfirmAndTake(w.handler, w.requestSize);
        ASSERT_EQ(request.size(), w.requestSize);
        Dialogs.Clear();
        Expire(19);
        EXPECT_TRUE(*w.mark) << w.done << ": still waiting after 19 ticks";
        EXPECT_TRUE(Dialogs.Texts().isEmpty());
        Expire(1);
        EXPECT_FALSE(*w.mark) << w.done;
        EXPECT_EQ(Dialogs.Texts(), QStringList{QString::fromUtf8(w.failed)});
        Dialogs.Clear();
        Accept(request);  // too late to count as the result
        Pty->Receive(8);  // the test that settles the line
        EXPECT_TRUE(Dialogs.Texts().isEmpty()) << w.done;
    }
}

// The controller answers in order, and a repeated write of the same kind has the same echo: the
// echo that comes after the second write was sent is the first one's, however late.
TEST_F(PendingMarks, TheLateEchoOfAnEarlierWriteIsNeverTheLaterOnesResult) {
    ConnectSerial();
    HoldTimers();
    const auto number = [&](const QString& n) {
        for (TEdit* box : {W->EDNumber, W->EDBoardNumber, W->EDHour1})
            box->setText(n);
    };
    number(QStringLiteral("123"));
    for (const TWrite& w : Writes) {
        const QByteArray first = ConfirmAndTake(w.handler, w.requestSize);
        Expire(10);
        number(QStringLiteral("124"));
        const QByteArray second = ConfirmAndTake(w.handler, w.requestSize);
        ASSERT_NE(first, second) << w.done;
        Dialogs.Clear();
        Accept(first);  // the second request is lost
        EXPECT_TRUE(Dialogs.Texts().isEmpty()) << w.done << ": the echo is the first write's";
        EXPECT_TRUE(*w.mark);
        Expire(20);
        EXPECT_EQ(Dialogs.Texts(), QStringList{QString::fromUtf8(w.failed)});
        // The lost request stays open; a test settles the line before the next write.
        const QByteArray test = Pty->Receive(8);
        ASSERT_EQ(test, QByteArray::fromHex("01040000002CF1D7")) << w.done;
        Pty->Send(Frame(QByteArray::fromHex("010458") + QByteArray(88, '\x01')));
        HandleReply(93);

        const QByteArray third = ConfirmAndTake(w.handler, w.requestSize);
        Dialogs.Clear();
        Accept(third);
        EXPECT_EQ(Dialogs.Texts(), QStringList{QString::fromUtf8(w.done)});
        number(QStringLiteral("123"));
    }
}

TEST_F(PendingMarks, AReplyBeingCollectedIsStillTheResult) {
    ConnectSerial();
    HoldTimers();
    const TWrite& w = Writes[0];
    const QByteArray request = ConfirmAndTake(w.handler, w.requestSize);
    Expire(19);
    const QByteArray reply = Frame(request.left(6));
    Pty->Send(reply);
    ASSERT_TRUE(WaitUntil([&] { return OpState.RcvStr.size() == reply.size(); }));
    Expire(5);
    EXPECT_TRUE(*w.mark);
    Dialogs.Clear();
    Tick10(11);
    EXPECT_EQ(Dialogs.Texts(), QStringList{QString::fromUtf8(w.done)});
}

TEST_F(PendingMarks, ANewWriteStartsAFullPeriod) {
    ConnectSerial();
    HoldTimers();
    ConfirmAndTake(&TFMmain::SuffixWriteClick, 13);
    Expire(15);
    ConfirmAndTake(&TFMmain::BTHourClick, 33);
    Expire(15);
    EXPECT_TRUE(OpState.HourWritePending);
    Expire(5);
    EXPECT_FALSE(AnyMark());
    EXPECT_EQ(OpState.PendingMarkTicks, 0);
}

}  // namespace
