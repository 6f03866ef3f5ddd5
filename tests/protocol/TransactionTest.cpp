#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <utility>
#include <vector>

#include "link/LinkIo.h"
#include "operations/MemoryCopyPlan.h"
#include "protocol/CRC16.h"
#include "protocol/Frames.h"
#include "protocol/Transaction.h"

namespace {

QByteArray WithCrc(const QByteArray& bytes) {
    QByteArray frame = bytes;
    const auto n = quint8(bytes.size());
    frame.append(char(CRC16Low(AsBytes(bytes), n)));
    frame.append(char(CRC16High(AsBytes(bytes), n)));
    return frame;
}

// The controller played by a script: after the n-th frame sent (counted from 1), these bytes
// arrive this many milliseconds later. A link without a line speed, as a TCP stream is: a frame
// that stops for 100 ms is broken. Held bytes are in the system at once, unannounced; the
// announcement comes just after the next frame has been sent, as a late notification does.
class TScriptedLink : public TLinkIo {
public:
    struct TStep {
        int AfterSend;
        int DelayMs;
        QByteArray Bytes;
        bool Held = false;
    };
    explicit TScriptedLink(std::vector<TStep> script) : FScript(std::move(script)) {
        Clock.start();
    }

    void Open(QDeadlineTimer) override {}
    void Close() override {}
    void Send(const QByteArray& frame) override {
        Sent.push_back(frame);
        SentAtMs.push_back(Clock.elapsed());
        if (!FHeld.isEmpty())
            QTimer::singleShot(1, Qt::PreciseTimer, this, [this] { ReadWaiting(); });
        for (const TStep& step : FScript) {
            if (step.AfterSend != int(Sent.size()))
                continue;
            if (step.Held)
                FHeld += step.Bytes;
            else
                QTimer::singleShot(step.DelayMs, Qt::PreciseTimer, this,
                                   [this, bytes = step.Bytes] { Arrived(bytes); });
        }
    }
    QString Describe() const override { return QStringLiteral("script"); }
    QString Name() const override { return QStringLiteral("script"); }
    int LineSpeed() const override { return Speed; }

    std::vector<QByteArray> Sent;
    std::vector<qint64> SentAtMs;
    QElapsedTimer Clock;
    int Speed = 0;

protected:
    void ReadWaiting() override {
        if (!FHeld.isEmpty())
            Arrived(std::exchange(FHeld, {}));
    }

private:
    std::vector<TStep> FScript;
    QByteArray FHeld;
};

const QByteArray R0 = BuildMemoryReadRequest(1, 0, 32);
const QByteArray R1 = BuildMemoryReadRequest(1, 32, 32);
const QByteArray R2 = BuildMemoryReadRequest(1, 64, 32);
const QByteArray W0 = BuildMemoryWriteRequest(1, 0, QByteArray(32, '\x5A'));
// The first settling read: one register at the start of the memory window.
const QByteArray S1 = WithCrc(QByteArray::fromHex("0103C0000001"));

QByteArray ReadAnswer(char fill) {
    return WithCrc(QByteArray::fromHex("010320") + QByteArray(32, fill));
}
const QByteArray A0 = ReadAnswer('\x10');
const QByteArray A1 = ReadAnswer('\x11');
const QByteArray A2 = ReadAnswer('\x12');
const QByteArray S1Answer = WithCrc(QByteArray::fromHex("0103020000"));

struct TExpected {
    TTransactionResult::TStatus Status;
    QByteArray Reply;
    int Unanswered = 0;
};

// Each row is one rule of which reply answers which request; a fault planted in that rule makes
// its row fail.
struct TRule {
    const char* Rule;
    TTransactionOptions Options;
    std::vector<QByteArray> Requests;  // transacted one after the other
    std::vector<TScriptedLink::TStep> Script;
    std::vector<TExpected> Results;
    std::vector<QByteArray> Sent;
    QStringList Verdicts;  // of the received frames, in order
};

using TStatus = TTransactionResult::TStatus;

TEST(Transaction, EveryRuleOfWhichReplyAnswersWhichRequest) {
    const std::vector<TRule> rules = {
        {"an exception to a write is framed as its answer",
         {0, 100},
         {W0},
         {{1, 5, WithCrc(QByteArray::fromHex("019002"))}},
         {{TStatus::Exception, WithCrc(QByteArray::fromHex("019002"))}},
         {W0},
         {QStringLiteral("exception 02")}},
        {"a late answer to a request is that request's, never the next one's",
         {0, 100},
         {R0, R1},
         {{2, 10, A0}, {2, 20, S1Answer}, {3, 5, A1}},
         {{TStatus::NoAnswer, {}}, {TStatus::Answered, A1}},
         {R0, S1, R1},
         {QStringLiteral("earlier request"), QStringLiteral("settled"), QStringLiteral("ok")}},
        {"an answer settles every request before it: the next request needs no settling",
         {0, 100},
         {R0, R1, R2},
         {{2, 10, S1Answer}, {3, 5, A1}, {4, 5, A2}},
         {{TStatus::NoAnswer, {}}, {TStatus::Answered, A1}, {TStatus::Answered, A2}},
         {R0, S1, R1, R2},
         {QStringLiteral("settled"), QStringLiteral("ok"), QStringLiteral("ok")}},
        {"the settling read waits out twice an attempt's time",
         {0, 100},
         {R0, R1},
         {{2, 160, S1Answer}, {3, 5, A1}},
         {{TStatus::NoAnswer, {}}, {TStatus::Answered, A1}},
         {R0, S1, R1},
         {QStringLiteral("settled"), QStringLiteral("ok")}},
        {"an attempt ends at --timeout; the answer then comes during the settling",
         {1, 100},
         {R0},
         {{1, 400, A0}},
         {{TStatus::Answered, A0}},
         {R0, S1},
         {QStringLiteral("ok")}},
        {"after an attempt's time the line is drained until silent, and an answer in it is taken",
         {0, 100},
         {R0},
         {{1, 150, A0}},
         {{TStatus::Answered, A0}},
         {R0},
         {QStringLiteral("ok")}},
        {"a reply cut in two by a silence is broken, and the request is asked again",
         {1, 100},
         {R0},
         {{1, 5, A0.left(10)}, {1, 150, A0.mid(10)}, {2, 5, S1Answer}, {3, 5, A0}},
         {{TStatus::Answered, A0}},
         {R0, S1, R0},
         {QStringLiteral("broken"), QStringLiteral("settled"), QStringLiteral("ok")}},
        {"a write whose echo was lost and that was then refused may have been carried out",
         {1, 100},
         {W0},
         {{2, 5, WithCrc(QByteArray::fromHex("018306"))},
          {3, 5, WithCrc(QByteArray::fromHex("019006"))}},
         {{TStatus::Exception, WithCrc(QByteArray::fromHex("019006")), 1}},
         {W0, S1, W0},
         {QStringLiteral("settled"), QStringLiteral("exception 06")}},
        {"a write refused at every attempt was carried out at none",
         {1, 100},
         {W0},
         {{1, 5, WithCrc(QByteArray::fromHex("019006"))},
          {2, 5, WithCrc(QByteArray::fromHex("019006"))}},
         {{TStatus::Exception, WithCrc(QByteArray::fromHex("019006")), 0}},
         {W0, W0},
         {QStringLiteral("exception 06"), QStringLiteral("exception 06")}},
        {"bytes that came before a request are dropped before it is sent",
         {0, 100},
         {R0, R1},
         {{1, 5, A0 + A0}, {2, 5, A1}},
         {{TStatus::Answered, A0}, {TStatus::Answered, A1}},
         {R0, R1},
         {QStringLiteral("ok"), QStringLiteral("stale"), QStringLiteral("ok")}},
    };
    for (const TRule& rule : rules) {
        SCOPED_TRACE(rule.Rule);
        TScriptedLink link(rule.Script);
        TTransactor transactor(link, rule.Options);
        QStringList verdicts;
        transactor.Trace = [&](char direction, const QByteArray&, const QString& verdict) {
            if (direction == '<')
                verdicts << verdict;
        };
        for (size_t i = 0; i < rule.Requests.size(); ++i) {
            const TTransactionResult result = transactor.Transact(rule.Requests[i]);
            EXPECT_EQ(int(result.Status), int(rule.Results[i].Status)) << "request " << i;
            EXPECT_EQ(result.Reply.toHex(' '), rule.Results[i].Reply.toHex(' ')) << "request " << i;
            if (result.Status == TStatus::Exception) {
                EXPECT_EQ(result.Unanswered, rule.Results[i].Unanswered) << "request " << i;
            }
        }
        std::vector<QByteArray> sent;
        for (const QByteArray& frame : link.Sent)
            sent.push_back(frame.toHex(' '));
        std::vector<QByteArray> expected;
        for (const QByteArray& frame : rule.Sent)
            expected.push_back(frame.toHex(' '));
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(verdicts, rule.Verdicts);
    }
}

// A reply delivered twice, its copy in the system but not yet announced when the next request
// leaves: it came before that request and is dropped, never taken as the answer of the same shape.
TEST(Transaction, ACopyTheSystemHoldsUnannouncedIsStaleForTheNextRequest) {
    TScriptedLink link({{1, 5, A0}, {1, 0, A0, true}, {2, 5, A1}});
    TTransactor transactor(link, {0, 100});
    QStringList verdicts;
    transactor.Trace = [&](char direction, const QByteArray&, const QString& verdict) {
        if (direction == '<')
            verdicts << verdict;
    };
    EXPECT_EQ(transactor.Transact(R0).Reply.toHex(' '), A0.toHex(' '));
    EXPECT_EQ(transactor.Transact(R1).Reply.toHex(' '), A1.toHex(' '));
    EXPECT_EQ(verdicts, QStringList({"ok", "stale", "ok"}));
}

// Before the link is given up, a request still open keeps the command until the line has been
// quiet for the longer of an attempt's time and a busy controller's delay: an answer a second
// late must not reach whoever talks to the controller next.
TEST(Transaction, LeavingWaitsForALateAnswerWellBeyondAnAttemptsTime) {
    TScriptedLink link({{1, 1200, A0}});
    TTransactor transactor(link, {0, 100});
    QStringList verdicts;
    transactor.Trace = [&](char direction, const QByteArray&, const QString& verdict) {
        if (direction == '<')
            verdicts << verdict;
    };
    ASSERT_EQ(int(transactor.Transact(R0).Status), int(TStatus::NoAnswer));
    transactor.LeaveQuiet();
    EXPECT_EQ(verdicts, QStringList{"ok"}) << "the late answer came while the command waited";
    EXPECT_GE(link.Clock.elapsed(), 1200);
}

// On a serial line the next request waits for 3.5 characters of silence after the last byte
// received: a controller that has just sent its reply takes no frame before that.
TEST(Transaction, ASerialRequestWaitsForTheSilenceAfterTheLastReply) {
    TScriptedLink link({{1, 5, A0}, {2, 5, A1}});
    link.Speed = 1200;  // 3.5 characters of 10 bits: 29 ms
    TTransactor transactor(link, {0, 1000});
    ASSERT_EQ(int(transactor.Transact(R0).Status), int(TStatus::Answered));
    const qint64 answered = link.Clock.elapsed();
    ASSERT_EQ(int(transactor.Transact(R1).Status), int(TStatus::Answered));
    ASSERT_EQ(link.SentAtMs.size(), 2u);
    EXPECT_GE(link.SentAtMs[1] - answered, 28);
}

}  // namespace
