#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>
#include <set>
#include <vector>

#include "operations/MemoryCopyPlan.h"
#include "sim/SimProcess.h"
#include "station/StationTile.h"
#include "station/StationWindow.h"
#include "support/DialogAnswerer.h"

namespace {

using namespace std::chrono_literals;

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A station of four fixtures, two on pseudo-terminals and two over TCP, each with a simulator
// that saves its memory and its records when it ends.
class Station : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
        Store = QStringLiteral("sqlite:") + Dir.filePath(QStringLiteral("p.sqlite"));
        ASSERT_EQ(Cli({QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("J"),
                       QStringLiteral("--year=N"), QStringLiteral("--company=A"),
                       QStringLiteral("--first=1"), QStringLiteral("--last=999"),
                       QStringLiteral("--store"), Store})
                      .Exit,
                  0);
        for (int i = 0; i < 4096; ++i)
            Picture[i] = char((i * 7 + 3) & 0xFF);
        Image = Dir.filePath(QStringLiteral("golden.hex"));
        WriteFile(Image, Picture.toHex());
        Job = SaveJob(QStringLiteral("line4"), QStringLiteral("J"));
    }
    void TearDown() override {
        Window.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }
    static TCliRun Cli(const QStringList& arguments) { return RunCli(arguments); }
    QString SaveJob(const QString& name, const QString& series) {
        const QString job = Dir.filePath(name + QStringLiteral(".quorrin-job"));
        const TCliRun run =
            Cli({QStringLiteral("job"), QStringLiteral("save"), job, QStringLiteral("--slave=1"),
                 QStringLiteral("--image"), Image, QStringLiteral("--memory-model=1"),
                 QStringLiteral("--series=") + series});
        EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
        return job;
    }
    // Four simulators with these options each, and the station's settings naming them.
    void StartFixtures(const std::vector<QStringList>& options = {{}, {}, {}, {}}) {
        TStationSettings settings;
        settings.Name = QStringLiteral("line4");
        settings.StoreUrl = Store;
        for (size_t i = 0; i < options.size(); ++i) {
            const bool tcp = i % 2 == 1;
            QStringList o = options[i];
            o << (tcp ? QStringLiteral("--no-pty") : QStringLiteral("--no-tcp"))
              << QStringLiteral("--image") << SimFile(int(i), QStringLiteral("hex"))
              << QStringLiteral("--state-file") << SimFile(int(i), QStringLiteral("json"));
            Sims.push_back(std::make_unique<TSimProcess>(o));
            ASSERT_TRUE(Sims.back()->Started()) << Sims.back()->ErrorOutput().toStdString();
            TStationLink link;
            link.Lan = tcp;
            link.Item = tcp ? QStringLiteral("127.0.0.1:%1").arg(Sims.back()->Port())
                            : Sims.back()->PtyPath();
            settings.Links << link;
        }
        QString error;
        ASSERT_TRUE(settings.Save(error)) << error.toStdString();
        Window = std::make_unique<TStationWindow>(QStringLiteral(QUORRIN_CLI_PATH));
        Window->show();
    }
    QString SimFile(int i, const QString& suffix) const {
        return Dir.filePath(QStringLiteral("sim%1.%2").arg(i).arg(suffix));
    }
    // START, and the run to its end with the figures read again.
    void RunToEnd() {
        Window->StartRun();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->Running(); }, 90000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->Refreshing(); }, 30000));
    }
    QStringList States() const {
        QStringList states;
        for (TStationTile* tile : Window->Tiles())
            states << tile->StateText();
        return states;
    }
    QJsonArray Records() {
        const TCliRun run = Cli({QStringLiteral("records"), QStringLiteral("--json"),
                                 QStringLiteral("--store"), Store});
        return QJsonDocument::fromJson(run.Out.toUtf8()).array();
    }
    int Requests() {
        int requests = 0;
        for (auto& sim : Sims) {
            sim->WaitForLine(QStringLiteral("no such line"), 100ms);
            requests += sim->CountLines(QStringLiteral("-- request"));
        }
        return requests;
    }
    // What a simulator holds once it has ended: its memory window and its serial number.
    QByteArray Memory(int i) const {
        return QByteArray::fromHex(FileBytes(SimFile(i, QStringLiteral("hex"))).trimmed());
    }
    int HeldNumber(int i) const { return HeldSuffixNumber(SimFile(i, QStringLiteral("json"))); }
    void StopSims() {
        for (auto& sim : Sims)
            sim->Stop(SIGTERM);
    }

    QTemporaryDir Dir;
    QString Store;
    QByteArray Picture = QByteArray(4096, '\0');
    QString Image;
    QString Job;
    std::vector<std::unique_ptr<TSimProcess>> Sims;
    std::unique_ptr<TStationWindow> Window;
    DialogAnswerer Dialogs;
};

TEST_F(Station, FourFixturesPassWithNumbersOfTheirOwnAndTheFiguresCountThem) {
    StartFixtures();
    ASSERT_TRUE(Window->OpenJob(Job));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->Refreshing(); }, 30000));
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(Picture.toHex(), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(Window->HeaderText().contains(QStringLiteral("golden.hex (%1)").arg(sha.left(8))))
        << Window->HeaderText().toStdString();
    EXPECT_TRUE(Window->HeaderText().contains(QStringLiteral("999 numbers left")));
    RunToEnd();
    EXPECT_EQ(States(), QStringList(4, QStringLiteral("PASS")));
    std::set<QString> shown;
    for (TStationTile* tile : Window->Tiles())
        shown.insert(tile->DetailText());
    EXPECT_EQ(shown, (std::set<QString>{QStringLiteral("J 1"), QStringLiteral("J 2"),
                                        QStringLiteral("J 3"), QStringLiteral("J 4")}));
    EXPECT_EQ(Window->Figures().Passed, 4);
    EXPECT_EQ(Window->Figures().Failed + Window->Figures().Unresolved, 0);
    EXPECT_EQ(Window->Figures().UnitsPerHour, 4);
    EXPECT_TRUE(Window->HeaderText().contains(QStringLiteral("995 numbers left")));
    const QJsonArray records = Records();
    ASSERT_EQ(records.size(), 4);
    for (const QJsonValue& r : records) {
        EXPECT_EQ(r.toObject().value(QStringLiteral("station")).toString(),
                  QStringLiteral("line4"));
        EXPECT_EQ(r.toObject().value(QStringLiteral("job")).toString(), QStringLiteral("line4"));
    }
    // A tile keeps its result until the next start.
    QTest::qWait(200);
    EXPECT_EQ(States(), QStringList(4, QStringLiteral("PASS")));
}

// A fixture switched off is not run; the series turns amber when fewer than 100 numbers are
// left and red when it is used up; the job opened is the one opened again at the next start.
TEST_F(Station, AnEmptyFixtureIsLeftOutAndTheSeriesTurnsAmberThenRed) {
    ASSERT_EQ(
        Cli({QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("K"),
             QStringLiteral("--year=N"), QStringLiteral("--company=B"), QStringLiteral("--first=1"),
             QStringLiteral("--last=3"), QStringLiteral("--store"), Store})
            .Exit,
        0);
    const QString job = SaveJob(QStringLiteral("line5"), QStringLiteral("K"));
    StartFixtures();
    ASSERT_TRUE(Window->OpenJob(job));
    EXPECT_EQ(TStationSettings::Load().LastJob, job);
    Window->Tiles()[1]->findChild<QCheckBox*>()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->Refreshing(); }, 30000));
    const auto* series = Window->findChild<QLabel*>(QStringLiteral("series"));
    EXPECT_TRUE(series->styleSheet().contains(QStringLiteral("#e8a200")));
    RunToEnd();
    EXPECT_EQ(States(), (QStringList{QStringLiteral("PASS"), QStringLiteral("OFF"),
                                     QStringLiteral("PASS"), QStringLiteral("PASS")}));
    EXPECT_TRUE(series->text().contains(QStringLiteral("0 numbers left")));
    EXPECT_TRUE(series->styleSheet().contains(QStringLiteral("#c5221f")));
    Sims[1]->WaitForLine(QStringLiteral("no such line"), 100ms);
    EXPECT_EQ(Sims[1]->CountLines(QStringLiteral("-- request")), 0);
    EXPECT_FALSE(TStationSettings::Load().Links[1].InUse);
}

// What other stations do shows at the next minute's tick, with no run here: the series' numbers
// left and this station's figures, read again as a day's go stale over midnight. A settings file
// that cannot be written is said so when a fixture is switched.
TEST_F(Station, TheFiguresAreReadAgainEveryMinuteAndASettingsFileThatCannotBeWrittenIsSaid) {
    StartFixtures();
    ASSERT_TRUE(Window->OpenJob(Job));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->Refreshing(); }, 30000));
    EXPECT_TRUE(Window->HeaderText().contains(QStringLiteral("999 numbers left")));
    const TCliRun elsewhere =
        Cli({QStringLiteral("--serial"), Sims[0]->PtyPath(), QStringLiteral("program"),
             QStringLiteral("--job"), Job, QStringLiteral("--station"), QStringLiteral("line4"),
             QStringLiteral("--store"), Store});
    ASSERT_EQ(elsewhere.Exit, 0) << elsewhere.Err.toStdString();
    EXPECT_EQ(Window->Figures().Passed, 0);
    auto* clock = Window->findChild<QTimer*>(QStringLiteral("figuresClock"));
    ASSERT_NE(clock, nullptr);
    QMetaObject::invokeMethod(clock, "timeout");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Figures().Passed == 1; }, 30000));
    EXPECT_TRUE(Window->HeaderText().contains(QStringLiteral("998 numbers left")));

    ASSERT_TRUE(QFile::remove(TStationSettings::File()));
    ASSERT_TRUE(QDir().mkdir(TStationSettings::File()));
    Window->Tiles()[2]->findChild<QCheckBox*>()->click();
    ASSERT_TRUE(Dialogs.WaitForDialogs(1, 30s));
    EXPECT_TRUE(Dialogs.Seen().last().text.contains(TStationSettings::File()))
        << Dialogs.Seen().last().text.toStdString();
    EXPECT_EQ(Window->Tiles()[2]->State(), TStationTile::TState::Off);
}

// One fixture's controller does not answer: its tile says why, the others pass.
TEST_F(Station, ASilentControllerFailsItsTileOnly) {
    StartFixtures({{}, {}, {QStringLiteral("--drop-every"), QStringLiteral("1")}, {}});
    ASSERT_TRUE(Window->OpenJob(Job));
    RunToEnd();
    EXPECT_EQ(States(), (QStringList{QStringLiteral("PASS"), QStringLiteral("PASS"),
                                     QStringLiteral("FAIL"), QStringLiteral("PASS")}));
    // The operator's words on the tile, the engine's behind them.
    EXPECT_EQ(Window->Tiles()[2]->DetailText(),
              QStringLiteral("image: no answer from the controller"));
    EXPECT_TRUE(Window->Tiles()[2]->EngineText().contains(QStringLiteral("no valid answer")))
        << Window->Tiles()[2]->EngineText().toStdString();
    EXPECT_EQ(Window->Figures().Passed, 3);
    EXPECT_EQ(Window->Figures().Failed, 1);
}

// Random faults on every link: whatever each tile says, none is green over a controller whose
// memory or serial number differs from the job's.
TEST_F(Station, NoTileIsGreenOverAControllerThatDiffersFromTheJob) {
    const quint32 seed = quint32(qMax(1, qEnvironmentVariableIntValue("QUORRIN_FAULT_SEED")));
    std::vector<QStringList> options;
    for (int i = 0; i < 4; ++i)
        options.push_back({QStringLiteral("--random"),
                           QStringLiteral("%1:3").arg(seed + quint32(i)),
                           QStringLiteral("--random-faults"),
                           QStringLiteral("drop,corrupt,split,merge,garbage,truncate,wrong-slave,"
                                          "late,duplicate")});
    StartFixtures(options);
    ASSERT_TRUE(Window->OpenJob(Job));
    RunToEnd();
    const QStringList states = States();
    QStringList numbers;
    for (TStationTile* tile : Window->Tiles())
        numbers << tile->DetailText();
    StopSims();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(
            QStringLiteral("fixture %1: %2 %3").arg(i).arg(states[i], numbers[i]).toStdString());
        if (states[i] != QStringLiteral("PASS"))
            continue;
        const QByteArray memory = Memory(i);
        for (const TMemoryBlock& b : WritePlan(1)) {
            // The serial number lies in the last block, at the window's offset 0xFF1.
            const int end = b.Offset + b.Length > 0xFF1 ? 0xFF1 : b.Offset + b.Length;
            EXPECT_EQ(memory.mid(b.Offset, end - b.Offset), Picture.mid(b.Offset, end - b.Offset))
                << b.Offset;
        }
        EXPECT_EQ(QStringLiteral("J %1").arg(HeldNumber(i)), numbers[i]);
    }
}

// STOP during the image ends every unit after its current transaction; closing the window during
// a run asks, then stops the same way. Every tile and every record says stopped.
TEST_F(Station, StopDuringTheImageStopsEveryUnitAndSaysSo) {
    StartFixtures(
        std::vector<QStringList>(4, {QStringLiteral("--delay-ms"), QStringLiteral("10")}));
    ASSERT_TRUE(Window->OpenJob(Job));
    const auto inImage = [&] {
        for (TStationTile* tile : Window->Tiles())
            if (tile->State() != TStationTile::TState::Running ||
                !tile->DetailText().contains(QStringLiteral("image")))
                return false;
        return true;
    };
    Window->StartRun();
    ASSERT_TRUE(QTest::qWaitFor(inImage, 30000));
    // START again while the run is on: refused.
    Window->StartButton()->click();
    Window->StopRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->Running(); }, 30000));
    EXPECT_EQ(States(), QStringList(4, QStringLiteral("STOPPED")));

    Window->StartRun();
    ASSERT_TRUE(QTest::qWaitFor(inImage, 30000));
    Dialogs.Answer(QStringLiteral("Yes"));
    Window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->isVisible(); }, 30000));
    EXPECT_FALSE(Window->Running());
    EXPECT_EQ(States(), QStringList(4, QStringLiteral("STOPPED")));
    ASSERT_EQ(Dialogs.Seen().size(), 1);
    const QJsonArray records = Records();
    ASSERT_EQ(records.size(), 8) << "one record per unit started, no more";
    for (const QJsonValue& r : records) {
        EXPECT_EQ(r.toObject().value(QStringLiteral("exit_status")).toInt(), 6);
        EXPECT_TRUE(r.toObject().value(QStringLiteral("number")).isNull());
    }
}

// What cannot run is refused with one message and nothing sent: an image changed since the job
// was saved, a missing image, an unknown series, a malformed job, a job file saved again after it
// was opened, also when that happens while the store is being asked for numbers.
TEST_F(Station, WhatCannotRunIsRefusedWithNothingSent) {
    StartFixtures();
    const auto refused = [&](qsizetype count, const QString& text, const QString& detail) {
        ASSERT_TRUE(Dialogs.WaitForDialogs(count, 30s));
        EXPECT_EQ(Dialogs.Seen().last().text, text);
        EXPECT_TRUE(Dialogs.Seen().last().detail.contains(detail))
            << Dialogs.Seen().last().detail.toStdString();
    };
    const QString unknown = SaveJob(QStringLiteral("unknown"), QStringLiteral("none"));
    ASSERT_TRUE(Window->OpenJob(unknown));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->Refreshing(); }, 30000));
    EXPECT_TRUE(Window->HeaderText().contains(QStringLiteral("Series none is not in the store")));
    EXPECT_FALSE(Window->HeaderText().contains(QStringLiteral("cannot be read")))
        << Window->HeaderText().toStdString();
    Window->StartRun();
    refused(1, QStringLiteral("The store has no series none."),
            QStringLiteral("there is no series none"));

    ASSERT_TRUE(Window->OpenJob(Job));
    QByteArray edited = Picture.toHex();
    edited[10] = edited[10] == 'a' ? 'b' : 'a';
    WriteFile(Image, edited);
    Window->StartRun();
    refused(2,
            QStringLiteral("The job's image has changed since the job was saved: the line "
                           "engineer checks the image and saves the job again."),
            QStringLiteral("has changed since the job was saved"));
    QFile::remove(Image);
    Window->StartRun();
    refused(3, QStringLiteral("The job's image golden.hex is missing."),
            QStringLiteral("golden.hex"));

    const QString malformed = Dir.filePath(QStringLiteral("malformed.quorrin-job"));
    WriteFile(malformed, FileBytes(Job).left(20));
    EXPECT_FALSE(Window->OpenJob(malformed));
    refused(4,
            QStringLiteral("The job file malformed.quorrin-job cannot be used: the line "
                           "engineer checks it."),
            QStringLiteral("not a job file"));

    WriteFile(Image, Picture.toHex());
    ASSERT_TRUE(Window->OpenJob(Job));
    const QByteArray opened = FileBytes(Job);
    SaveJob(QStringLiteral("line4"), QStringLiteral("none"));
    Window->StartRun();
    refused(5, QStringLiteral("The job file has changed since it was opened. Open it again."),
            QString());
    EXPECT_EQ(States(), QStringList(4, QStringLiteral("READY")));

    // Saved again after START's check, while the store is asked for numbers: every unit refuses
    // the job it was not shown. The file is written with no event handled in between, so that
    // no unit can start before it.
    const QByteArray savedAgain = FileBytes(Job);
    WriteFile(Job, opened);
    ASSERT_TRUE(Window->OpenJob(Job));
    Window->StartRun();
    ASSERT_TRUE(Window->Running());
    WriteFile(Job, savedAgain);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->Running(); }, 90000));
    EXPECT_EQ(States(), QStringList(4, QStringLiteral("FAIL")));
    EXPECT_EQ(Window->Tiles()[0]->DetailText(),
              QStringLiteral("start: refused before anything was sent"));
    EXPECT_TRUE(
        Window->Tiles()[0]->EngineText().contains(QStringLiteral("has changed: its SHA-256")))
        << Window->Tiles()[0]->EngineText().toStdString();
    // Why, once, after the run: every tile was red for one reason.
    refused(6, QStringLiteral("The job file has changed since it was opened. Open it again."),
            QString());
    // A START refused leaves the tiles as the last run left them.
    Window->StartRun();
    refused(7, QStringLiteral("The job file has changed since it was opened. Open it again."),
            QString());
    EXPECT_EQ(States(), QStringList(4, QStringLiteral("FAIL")));
    EXPECT_EQ(Dialogs.Seen().size(), 7);
    EXPECT_EQ(Requests(), 0);
    EXPECT_EQ(Records().size(), 0);
}

// The operator touched a fixture's switch; then the foot switch, wired as Space, starts the run:
// it never toggles the fixture.
TEST_F(Station, TheFootSwitchStartsTheRunWhateverWasTouchedBefore) {
    StartFixtures();
    ASSERT_TRUE(Window->OpenJob(Job));
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    auto* box = Window->Tiles()[0]->findChild<QCheckBox*>();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    ASSERT_TRUE(box->isChecked());
    QTest::keyClick(Window->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(Window->Running());
    EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->Running(); }, 90000));
    EXPECT_EQ(States(), QStringList(4, QStringLiteral("PASS")));
}

// Yes to the close question closes the window, also when the run ended while the question was
// open, and when the run was still being checked against the store; never later by itself.
TEST_F(Station, YesToTheCloseQuestionClosesTheWindowWhateverTheRunDidMeanwhile) {
    StartFixtures();
    ASSERT_TRUE(Window->OpenJob(Job));
    Window->StartRun();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Window->Tiles()[0]->State() == TStationTile::TState::Running; }, 30000));
    Dialogs.AnswerWith([&](QWidget* box) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Window->Running(); }, 90000));
        DialogAnswerer::Press(box, QStringLiteral("Yes"));
    });
    Window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->isVisible(); }, 30000));

    // A store that accepts the connection and never answers holds the check open.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TStationSettings slow = TStationSettings::Load();
    slow.StoreUrl = QStringLiteral("postgresql://u@127.0.0.1:%1/db").arg(silent.serverPort());
    Window->show();
    Window->ApplySettings(slow);
    ASSERT_TRUE(Window->OpenJob(Job));
    // While the figures wait on that store, the window answers: a fixture is switched off and on.
    ASSERT_TRUE(Window->Refreshing());
    auto* box = Window->Tiles()[3]->findChild<QCheckBox*>();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_EQ(Window->Tiles()[3]->State(), TStationTile::TState::Off);
    EXPECT_FALSE(TStationSettings::Load().Links[3].InUse);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_TRUE(Window->Refreshing());
    Window->StartRun();
    ASSERT_TRUE(Window->Running());
    Dialogs.Answer(QStringLiteral("Yes"));
    Window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->isVisible(); }, 30000));
    EXPECT_FALSE(Window->Running());
}

// A unit's run that ends well but says nothing (another program under quorrin-cli's name) is no
// pass.
TEST_F(Station, ARunThatGivesNoResultIsNoPass) {
    const QString fake = Dir.filePath(QStringLiteral("fake-cli"));
    WriteFile(fake, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner);
    StartFixtures();
    Window = std::make_unique<TStationWindow>(fake);
    Window->show();
    ASSERT_TRUE(Window->OpenJob(Job));
    RunToEnd();
    EXPECT_EQ(States(), QStringList(4, QStringLiteral("FAIL")));

    // Every unit refused by the command for a reason of its own, the job as it was: one box with
    // the command's words.
    WriteFile(fake, "#!/bin/sh\necho '{\"exit_status\": 1, \"result\": \"no room\"}'\nexit 1\n");
    RunToEnd();
    ASSERT_TRUE(Dialogs.WaitForDialogs(1, 30s));
    EXPECT_EQ(Dialogs.Seen()[0].text,
              QStringLiteral("A fixture's run was refused before anything was sent."));
    EXPECT_EQ(Dialogs.Seen()[0].detail, QStringLiteral("no room"));

    // No quorrin-cli to run the units: the tiles say so, not that a link failed.
    Window = std::make_unique<TStationWindow>(Dir.filePath(QStringLiteral("no-cli")));
    Window->show();
    ASSERT_TRUE(Window->OpenJob(Job));
    RunToEnd();
    EXPECT_EQ(Window->Tiles()[0]->DetailText(),
              QStringLiteral("start: the station's quorrin-cli could not be started; nothing was "
                             "sent"));
    EXPECT_EQ(Requests(), 0);
}

}  // namespace
