#include <QTest>
#include <chrono>

#include "app/ErrorBox.h"
#include "operations/MemoryTextBox.h"
#include "operations/OperationState.h"
#include "support/LinkedWindowFixture.h"
#include "widgets/DsFancyButton.h"

namespace {

using namespace std::chrono_literals;

// An operator who reads each box that follows a reply or a timer for a few seconds. Whatever the
// window decided before the box is final: nothing it still counts or waits for may end in a
// second box, and nothing is sent while the box is open.
class SlowOperator : public LinkedWindowFixture {
public:
    using TLead = void (SlowOperator::*)();
    struct TCase {
        const char* name;
        const char* box;
        TLead lead;  // brings the window to the box, leaving it open with LeaveNextBoxOpen
        friend void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }
    };

    // --- the writes, answered at once by the controller, or not at all ---
    void SuffixAccepted() { Write(&TFMmain::SuffixWriteClick, 13, Answer::Echo); }
    void BoardSuffixAccepted() { Write(&TFMmain::BTBoardWriteClick, 13, Answer::Echo); }
    void HourAccepted() { Write(&TFMmain::BTHourClick, 33, Answer::Echo); }
    void SuffixRefused() { Write(&TFMmain::SuffixWriteClick, 13, Answer::Exception); }
    void HourUnanswered() { Write(&TFMmain::BTHourClick, 33, Answer::None); }

    // --- the sweeps' ends ---
    void ReadCompletes() { Sweep(W->BT_Read); }
    void FileWriteCompletes() { Sweep(W->btTextWrite); }
    void ReadFindsNoController() { SweepFindsNoController(W->BT_Read); }
    void FileWriteFindsNoController() { SweepFindsNoController(W->btTextWrite); }
    void SweepFindsNoController(TDsFancyButton* start) {
        StartSweep(start);
        // Up to the check that fails the sweep, ticked by hand; that one comes from the timer.
        for (int i = 0; i < 21 * 11 - 1; ++i)
            Guard([&] { W->Timer50Timer(); });
        LeaveNextBoxOpen(QStringLiteral("확인"));
        RunTimers();
    }

    // --- the link ---
    void LanConnects() {
        Start();
        Listener = std::make_unique<QTcpServer>();
        ASSERT_TRUE(Listener->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        W->ED_Addr->setText(QStringLiteral("1"));
        QTest::mouseClick(W->RGChoice->Button(1), Qt::LeftButton);
        W->ED_IPAddr->setText(QStringLiteral("127.0.0.1"));
        W->ED_Port->setText(QString::number(Listener->serverPort()));
        LeaveNextBoxOpen(QStringLiteral("확인"));
        // The connection is made while the box is open.
        QTest::mouseClick(W->BT_Connect, Qt::LeftButton);
    }

protected:
    enum class Answer { Echo, Exception, None };

    void RunTimers() {
        W->Timer10->start();
        W->Timer50->start();
    }

    void Write(void (TFMmain::*handler)(), int requestSize, Answer answer) {
        ConnectSerial();
        Dialogs.Answer(QStringLiteral("예"));
        LeaveNextBoxOpen(QStringLiteral("OK"));
        Guard([&] { (W.get()->*handler)(); });
        const QByteArray request = Pty->Receive(requestSize);
        ASSERT_EQ(request.size(), requestSize);
        if (answer == Answer::Echo)
            Pty->Send(Frame(request.left(6)));
        else if (answer == Answer::Exception)
            Pty->Send(Frame(QByteArray::fromHex("019003")));
    }

    // A sweep on the pty with the timers held, a whole picture to write for FILE WRITE.
    void StartSweep(TDsFancyButton* start) {
        ConnectSerial();
        HoldTimers();
        if (start == W->btTextWrite)
            SetMemoryText(*W->mmOpen, QStringLiteral("5A").repeated(4096));
        Dialogs.Answer(QStringLiteral("예"));
        QTest::mouseClick(start, Qt::LeftButton);
    }

    // A controller that answers every block at once, until the last one: that answer is handled
    // by the window's own timers.
    void Sweep(TDsFancyButton* start) {
        StartSweep(start);
        for (;;) {
            QByteArray request = Pty->Receive(8, 2s);
            ASSERT_GE(request.size(), 8) << "no block asked for";
            const bool reading = request[1] == 3;
            const int size = reading ? 8 : 9 + quint8(request[6]);
            if (request.size() < size)
                request += Pty->Receive(size - int(request.size()), 2s);
            ASSERT_EQ(request.size(), size);
            const QByteArray reply = reading ? Frame(request.left(2) + char(2 * request[5]) +
                                                     QByteArray(2 * request[5], char(0x3C)))
                                             : Frame(request.left(6));
            const int offset = ((quint8(request[2]) << 8) | quint8(request[3])) - 0xC000;
            if (offset == 4032) {  // the last block of the first model
                LeaveNextBoxOpen(QStringLiteral("확인"));
                RunTimers();
                Pty->Send(reply);
                return;
            }
            Pty->Send(reply);
            ASSERT_TRUE(WaitUntil([&] { return OpState.RcvStr.size() >= reply.size(); }));
            Tick10(11);
        }
    }
};

class SlowOperatorOnBox : public SlowOperator,
                          public ::testing::WithParamInterface<SlowOperator::TCase> {};

TEST_P(SlowOperatorOnBox, SeesNoSecondBoxAndNothingIsSentWhileItIsOpen) {
    const TCase& c = GetParam();
    (this->*c.lead)();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForBoxLeftOpen()) << "no box: " << Dialogs.Texts().join(u'|').toStdString();
    const DialogAnswerer::LeftOpen& open = Dialogs.SlowAnswer();
    EXPECT_EQ(open.text, QString::fromUtf8(c.box));
    EXPECT_EQ(open.shownMeanwhile, QStringList());
    EXPECT_EQ(SentWhileOpen.toHex(' '), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SlowOperatorOnBox,
    ::testing::Values(
        SlowOperator::TCase{"SuffixWriteDone", "Suffix 쓰기 완료!!", &SlowOperator::SuffixAccepted},
        SlowOperator::TCase{"BoardSuffixWriteDone", "Suffix 쓰기 완료!!",
                            &SlowOperator::BoardSuffixAccepted},
        SlowOperator::TCase{"HourWriteDone", "Hour 쓰기 완료!!", &SlowOperator::HourAccepted},
        SlowOperator::TCase{"SuffixWriteRefused", "Suffix 쓰기 에러 발생!!",
                            &SlowOperator::SuffixRefused},
        SlowOperator::TCase{"HourWriteUnanswered", "Hour 쓰기 에러 발생!!",
                            &SlowOperator::HourUnanswered},
        SlowOperator::TCase{"ReadingOk", "Reading OK!!", &SlowOperator::ReadCompletes},
        SlowOperator::TCase{"WritingOk", "Writing OK!!", &SlowOperator::FileWriteCompletes},
        SlowOperator::TCase{"ReadFails", "Read Parameter Fail!! Please Check Connection!!",
                            &SlowOperator::ReadFindsNoController},
        SlowOperator::TCase{"WriteFails", "Write Parameter Fail!! Please Check Connection!!",
                            &SlowOperator::FileWriteFindsNoController},
        SlowOperator::TCase{"LanConnected", "연결되었습니다!", &SlowOperator::LanConnects}),
    [](const ::testing::TestParamInfo<SlowOperator::TCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
