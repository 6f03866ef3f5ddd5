/*
 * End-to-end tests that start the command-line program as a child process against a simulator,
 * then check what it prints, its exit status, its CSV log and what reached the simulator. The
 * parameterised tests run once over the simulator's TCP side and once over its pseudo-terminal.
 * Each test gets its own temporary folder from the fixture: the simulator's memory image and state
 * file live there, next to the input files, logs and traces the test writes and reads back. Two
 * further tests drive the main window beside the command: the same input must give the same frame,
 * and memory files must pass between them against a libmodbus server.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <functional>

#include "SimProcess.h"
#include "operations/MemoryCopyPlan.h"
#include "operations/MemoryTextBox.h"
#include "sim/Faults.h"
#include "support/LinkedWindowFixture.h"
#include "support/ModbusPeer.h"
#include "widgets/DsFancyButton.h"

namespace {

using namespace std::chrono_literals;

// Reads the simulator's saved memory, stored as hex text. A file that cannot be opened gives an
// empty array, so every later comparison against it fails and nothing crashes.
QByteArray MemoryOfSim(const QString& imageFile) {
    QFile saved(imageFile);
    return saved.open(QIODevice::ReadOnly) ? QByteArray::fromHex(saved.readAll().trimmed())
                                           : QByteArray();
}

// The command against the simulator over its TCP side and its pseudo-terminal.
class CliCommands : public ::testing::TestWithParam<const char*> {
protected:
    // The test's parameter picks the link options. Both forms end with slave 1, so callers can
    // keep the first two items (the link itself) and add their own slave, or drop the last two and
    // go without one.
    QStringList Link(const TSimProcess& sim) const {
        if (QLatin1String(GetParam()) == QLatin1String("tcp"))
            return {QStringLiteral("--lan"), QStringLiteral("127.0.0.1:%1").arg(sim.Port()),
                    QStringLiteral("--slave"), QStringLiteral("1")};
        // Any parameter other than "tcp" takes this serial form, at 38400 baud on the simulator's
        // pseudo-terminal.
        return {QStringLiteral("--serial"), sim.PtyPath(),
                QStringLiteral("--baud"),   QStringLiteral("38400"),
                QStringLiteral("--slave"),  QStringLiteral("1")};
    }
    // Every file a test uses lives in the fixture's temporary folder. QTemporaryDir removes the
    // folder when the fixture is destroyed, so nothing is left behind between tests.
    QString Path(const QString& name) const { return FDir.filePath(name); }
    // Writes the file in the test's folder (replacing it) and returns its path.
    QString Write(const QString& name, const QByteArray& content) const {
        // The path is returned even when opening fails, and the EXPECT records that failure.
        // Truncate makes a shorter rewrite of the same name leave no old tail behind.
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return file.fileName();
    }
    // Returns the "records" object of the simulator's state file, keyed by the register strings
    // the tests look up. If the file is missing or unreadable the object is empty, so a lookup
    // gives an undefined value and the comparison fails.
    QJsonObject Records() const {
        QFile file(Path(QStringLiteral("state.json")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll())
                                                    .object()
                                                    .value(QStringLiteral("records"))
                                                    .toObject()
                                              : QJsonObject();
    }
    // Once the simulator has saved its memory: it holds the picture wherever the model writes.
    void ExpectMemoryHolds(int row, const QByteArray& picture) const {
        // Compares only the blocks that WritePlan lists for the row. Bytes the plan does not cover
        // are not checked. The offset streamed with a failure names the block that differs.
        const QByteArray memory = MemoryOfSim(Path(QStringLiteral("sim-memory.txt")));
        for (const TMemoryBlock& b : WritePlan(row))
            EXPECT_EQ(memory.mid(b.Offset, b.Length), picture.mid(b.Offset, b.Length)) << b.Offset;
    }
    // The caller's options come first; the image and state-file options pointing into the test
    // folder are added after them. EXPECT is used here rather than ASSERT because gtest's fatal
    // assertions can only be used in functions that return void.
    std::unique_ptr<TSimProcess> Sim(QStringList options = {}) {
        options << QStringLiteral("--image") << Path(QStringLiteral("sim-memory.txt"))
                << QStringLiteral("--state-file") << Path(QStringLiteral("state.json"));
        auto sim = std::make_unique<TSimProcess>(options);
        EXPECT_TRUE(sim->Started()) << sim->ErrorOutput().toStdString();
        return sim;
    }

    // gtest builds a new fixture for each test and each parameter value, so every run starts with
    // an empty folder.
    QTemporaryDir FDir;
};

// Runs each command once, in order, against one simulator. The checks on the state file, the log
// and the saved memory depend on the commands that ran before them.
TEST_P(CliCommands, EveryCommandDoesItsWorkAndSaysSo) {
    // The serial-path option given to the settings run below points at this simulator's
    // pseudo-terminal even when the parameter is "tcp".
    auto sim = Sim();
    const QStringList link = Link(*sim);

    // Without link options, the window's settings file names the link and the slave.
    const QString ini = Write(QStringLiteral("Tolma.ini"),
                              QStringLiteral("[COM]\nID=1\nPORT=%1\nBaudrate=2\nParity=0\n")
                                  .arg(sim->PtyPath())
                                  .toUtf8());
    // Only the settings file names the link here. The expected link text shows that its Baudrate
    // and Parity indices give 38400 baud and 8N1.
    TCliRun run = RunCli(
        {QStringLiteral("--settings"), ini, QStringLiteral("--json"), QStringLiteral("test")});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_TRUE(
        run.Out.contains(QStringLiteral("\"link\":\"serial %1 38400 8N1\"").arg(sim->PtyPath())));

    // fromJson gives an empty object for anything that is not a single JSON document, so extra
    // text on stdout would also fail the three checks below.
    run = RunCli(link + QStringList{QStringLiteral("--json"), QStringLiteral("test")});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QJsonObject test = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    EXPECT_EQ(test.value(QStringLiteral("registers")).toArray().size(), 44);
    EXPECT_EQ(test.value(QStringLiteral("registers")).toArray().at(43).toInt(), 43);
    EXPECT_EQ(test.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));

    // Both commands below log to the same file: one header, then a started row and an outcome row
    // per command.
    const QString log = Path(QStringLiteral("station.csv"));
    // The year is given in lower case and the log row expects it in upper case. The target, which
    // is not given, appears as 0.
    run = RunCli(link + QStringList{QStringLiteral("--log"), log, QStringLiteral("suffix"),
                                    QStringLiteral("--year=n"), QStringLiteral("--company"),
                                    QStringLiteral("A"), QStringLiteral("--number"),
                                    QStringLiteral("513")});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_EQ(Records().value(QStringLiteral("CFF1")).toString(), QStringLiteral("4E410102"));
    // Omitted board fields are erased, as empty boxes are.
    run = RunCli(link + QStringList{QStringLiteral("--log"), log, QStringLiteral("board"),
                                    QStringLiteral("--year"), QStringLiteral("24")});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_EQ(Records().value(QStringLiteral("CFF6")).toString(), QStringLiteral("18FFFFFF"));
    // The model is named by its display text, which contains a space and a comma but stays a
    // single argument.
    run = RunCli(link + QStringList{QStringLiteral("hour"), QStringLiteral("--model"),
                                    QStringLiteral("Kestra M1,M2"), QStringLiteral("--total-hour"),
                                    QStringLiteral("1234"), QStringLiteral("--total-min"),
                                    QStringLiteral("30"), QStringLiteral("--load-hour"),
                                    QStringLiteral("5678"), QStringLiteral("--load-min"),
                                    QStringLiteral("9")});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    // The expected text carries a space only for readability, and remove() takes it out before the
    // comparison.
    EXPECT_EQ(Records().value(QStringLiteral("C1D0")).toString(),
              QStringLiteral("08070000D20400004401000 02E160000").remove(u' '));

    // The production log: a header, then for each command what it is about to do and its
    // outcome.
    QFile csv(log);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList rows = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Five rows: the header plus a started row and an outcome row for each of the two commands
    // that had --log. The test and hour runs had no log and add none.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("time,station,link,slave,command,values")));
    // The started row is written before anything is sent, so its outcome and status columns are
    // still empty.
    EXPECT_TRUE(rows[1].endsWith(
        QStringLiteral(",1,suffix,target=0 year=N company=A number=513,started,,")))
        << rows[1].toStdString();
    // The outcome row repeats the command and values, then gives ok and status 0.
    EXPECT_TRUE(
        rows[2].contains(QStringLiteral(",1,suffix,target=0 year=N company=A number=513,ok,0,")))
        << rows[2].toStdString();
    EXPECT_TRUE(rows[3].endsWith(QStringLiteral(",board,year=24 month= number=,started,,")));
    EXPECT_TRUE(rows[4].contains(QStringLiteral(",board,year=24 month= number=,ok,0,")));

    // Read the window of model 0; write another picture with model 2 and verify it.
    const QString read = Path(QStringLiteral("read.txt"));
    // Model 0 is read by its number. The write below names its model by text.
    run = RunCli(link + QStringList{QStringLiteral("read"), QStringLiteral("--memory-model"),
                                    QStringLiteral("0"), QStringLiteral("-o"), read});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    QFile readFile(read);
    ASSERT_TRUE(readFile.open(QIODevice::ReadOnly));
    const QByteArray readBytes = QByteArray::fromHex(readFile.readAll());
    // Model 0's window is 4056 bytes, shorter than the 4096-byte picture written below.
    ASSERT_EQ(readBytes.size(), 4056);
    // The records written above live in the window; everything else is the simulator's pattern.
    const QByteArray pattern = DefaultBytes(0, 4056);
    for (int k = 0; k < 4056; ++k)
        if ((k < 0x1D0 || k >= 0x1E8) && readBytes[k] != pattern[k])
            FAIL() << "byte " << k << " read wrong";

    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    QByteArray picture(4096, '\0');
    QRandomGenerator random(7);
    for (char& b : picture)
        b = char(random.bounded(256));
    // The picture is saved as upper-case hex. The changed copy below is saved in lower case and is
    // still read, so both cases are accepted.
    const QString written = Write(QStringLiteral("picture.txt"), picture.toHex().toUpper());
    // The model is chosen by its name; the verify further on uses number 2 for the same window.
    // With --verify the JSON result carries bytes_verified.
    run = RunCli(link + QStringList{QStringLiteral("--json"), QStringLiteral("write"),
                                    QStringLiteral("--memory-model"), QStringLiteral("공압기전체"),
                                    written, QStringLiteral("--verify")});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(run.Out.toUtf8())
                    .object()
                    .contains(QStringLiteral("bytes_verified")));

    // The last byte of a block the plan writes, changed in the file: verify names its offset.
    QByteArray changed = picture;
    // at(3) is the fourth block of model 2's plan. Its last byte sits at Offset + Length - 1, the
    // edge a comparison that stops one byte short would miss.
    const int offset = WritePlan(2).at(3).Offset + WritePlan(2).at(3).Length - 1;
    changed[offset] = char(quint8(changed[offset]) ^ 0x01);
    // The file at the same path changes, but the simulator still holds the original picture, so
    // verify must find exactly this byte.
    Write(QStringLiteral("picture.txt"), changed.toHex());
    run = RunCli(link + QStringList{QStringLiteral("verify"), QStringLiteral("--memory-model"),
                                    QStringLiteral("2"), written});
    // Status 5 is the status a verification difference ends in, here and in the duplicate tests.
    EXPECT_EQ(run.Exit, 5);
    // The offset is formatted in lower-case hex, zero-padded to at least three digits: offset 255
    // gives "offset 0x0ff".
    EXPECT_TRUE(
        run.Err.contains(QStringLiteral("offset 0x%1").arg(offset, 3, 16, QLatin1Char('0'))))
        << run.Err.toStdString();

    // The simulator's memory file is only read after it has stopped, which is why the stop comes
    // before the comparison.
    sim->Stop(SIGTERM);
    ExpectMemoryHolds(2, picture);
}

// Every option with an empty, huge, negative, non-numeric or out-of-range value: status 1, one
// line naming the problem, and nothing sent.
TEST_P(CliCommands, BadInputIsRefusedBeforeAnythingIsSent) {
    // One simulator serves every case, and the count of requests at the end shows that none of
    // them sent a frame.
    auto sim = Sim();
    const QStringList link = Link(*sim);
    // Four bytes, far short of a picture, so the write of this file must be refused.
    const QString memory = Write(QStringLiteral("short.txt"), "00112233");
    // A FIFO with no reader as the read's file would hang the command once the memory was read.
    const QString fifo = Path(QStringLiteral("fifo"));
    // Opening a FIFO for writing blocks until a reader appears, so this file must be refused
    // before the read starts.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // As it stands this hour command lacks values and is refused. With --load-min and --kw-hour
    // added it is a second refused case.
    const QStringList hour{QStringLiteral("hour"),
                           QStringLiteral("--model"),
                           QStringLiteral("1"),
                           QStringLiteral("--total-hour=1"),
                           QStringLiteral("--total-min=1"),
                           QStringLiteral("--load-hour=1")};
    // Each argument list is refused with status 1. The loop below puts a link in front of it.
    const QList<QStringList> cases = {
        {QStringLiteral("--slave="), QStringLiteral("test")},
        {QStringLiteral("--slave=0"), QStringLiteral("test")},
        {QStringLiteral("--slave=248"), QStringLiteral("test")},
        {QStringLiteral("--slave=-1"), QStringLiteral("test")},
        {QStringLiteral("--slave=0x10"), QStringLiteral("test")},
        {QStringLiteral("--slave=99999999999999999999999"), QStringLiteral("test")},
        {QStringLiteral("--retries=-1"), QStringLiteral("test")},
        // Past 18 digits a number no longer fits: it would wrap to 0.
        {QStringLiteral("--retries=9999999999999999999"), QStringLiteral("test")},
        {QStringLiteral("--retries=21"), QStringLiteral("test")},
        {QStringLiteral("--timeout=0"), QStringLiteral("test")},
        {QStringLiteral("--timeout=abc"), QStringLiteral("test")},
        {QStringLiteral("test"), QStringLiteral("--json=1")},
        {QStringLiteral("test"), QStringLiteral("--bogus")},
        {QStringLiteral("test"), QStringLiteral("--slave")},
        {QStringLiteral("fly")},
        {},
        {QStringLiteral("test"), QStringLiteral("--number=1")},
        {QStringLiteral("suffix"), QStringLiteral("--number=65536")},
        {QStringLiteral("suffix"), QStringLiteral("--number= 7")},
        {QStringLiteral("suffix"), QStringLiteral("--year=AB")},
        {QStringLiteral("suffix"), QStringLiteral("--company=가")},
        {QStringLiteral("suffix"), QStringLiteral("--target=2")},
        {QStringLiteral("board"), QStringLiteral("--month=256")},
        {QStringLiteral("board"), QStringLiteral("--year=-3")},
        hour,
        hour + QStringList{QStringLiteral("--load-min=1"), QStringLiteral("--kw-hour=1")},
        {QStringLiteral("hour"), QStringLiteral("--model=9")},
        {QStringLiteral("hour"), QStringLiteral("--model=3"), QStringLiteral("--total-hour=1"),
         QStringLiteral("--total-min=1093"), QStringLiteral("--load-hour=1"),
         QStringLiteral("--load-min=1"), QStringLiteral("--kw-hour=1")},
        // The load minutes go out as seconds in 16 bits, or in units of 36 in 32 bits.
        {QStringLiteral("hour"), QStringLiteral("--model=2"), QStringLiteral("--total-hour=1"),
         QStringLiteral("--total-min=1"), QStringLiteral("--load-hour=1"),
         QStringLiteral("--load-min=1093"), QStringLiteral("--kw-hour=1")},
        {QStringLiteral("hour"), QStringLiteral("--model=0"), QStringLiteral("--total-hour=1"),
         QStringLiteral("--total-min=1"), QStringLiteral("--load-hour=1"),
         QStringLiteral("--load-min=119304648"), QStringLiteral("--kw-hour=1"),
         QStringLiteral("--kw-min=1")},
        {QStringLiteral("--settings=/nonexistent"), QStringLiteral("test")},
        {QStringLiteral("read"), QStringLiteral("--memory-model=0"), QStringLiteral("-o"), fifo},
        {QStringLiteral("read"), QStringLiteral("--memory-model=0")},
        {QStringLiteral("read"), QStringLiteral("--memory-model=3"), QStringLiteral("-o"),
         Path(QStringLiteral("x"))},
        {QStringLiteral("read"), QStringLiteral("--memory-model=0"), QStringLiteral("-o"),
         QStringLiteral("/proc/none/x")},
        {QStringLiteral("write"), QStringLiteral("--memory-model=0")},
        {QStringLiteral("write"), QStringLiteral("--memory-model=0"),
         Path(QStringLiteral("missing.txt"))},
        {QStringLiteral("write"), QStringLiteral("--memory-model=0"), memory},
        {QStringLiteral("verify"), QStringLiteral("--memory-model=0"), QStringLiteral("/dev/zero")},
        {QStringLiteral("test"), QStringLiteral("--log"), QStringLiteral("/proc/none/log.csv")},
        {QStringLiteral("test"), QStringLiteral("--log"), QStringLiteral("/dev/full")},
        {QStringLiteral("test"), QStringLiteral("--baud=9601")},
    };
    // If the case mentions --slave, only the link itself is put in front (for serial this also
    // drops --baud), so the case's own slave value is the only one. Otherwise the full link with
    // slave 1 is added. The empty case becomes the link alone, with no command.
    for (const QStringList& args : cases) {
        const QStringList all = args.contains(QStringLiteral("--slave=1")) ? link.mid(0, 2) + args
                                : args.join(u' ').contains(QStringLiteral("--slave"))
                                    ? link.mid(0, 2) + args
                                    : link + args;
        SCOPED_TRACE(all.join(u' ').toStdString());
        const TCliRun run = RunCli(all);
        // Status 1, one line on stderr starting with the program's name, and an empty stdout.
        EXPECT_EQ(run.Exit, 1) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("quorrin-cli: "))) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
    }
    // One link under several names is one controller; a number is never wanted on several.
    const QString port = QString::number(sim->Port());
    // A symbolic link gives the pseudo-terminal a second name, so two different paths refer to one
    // device.
    const QString byId = Path(QStringLiteral("by-id"));
    ASSERT_TRUE(QFile::link(sim->PtyPath(), byId));
    // Each list names a single controller more than once, and the command must notice it is the
    // same one under different names.
    const QList<QStringList> lists = {
        {QStringLiteral("--lan"),
         QStringLiteral("127.0.0.1:%1,localhost:%1,127.0.0.1:0%1,127.1:%1").arg(port)},
        {QStringLiteral("--lan"), QStringLiteral("localhost:%1,127.0.0.1:%1").arg(port)},
        {QStringLiteral("--lan"), QStringLiteral("127.0.0.1:%1,127.1:%1").arg(port)},
        {QStringLiteral("--lan"), QStringLiteral("127.0.0.1:%1,127.0.0.1:0%1").arg(port)},
        {QStringLiteral("--serial"), sim->PtyPath() + u',' + byId},
    };
    // Both a plain test and an hour write must be refused with the same one-line message.
    for (const QStringList& list : lists) {
        for (const QStringList& command :
             {QStringList{QStringLiteral("test")},
              QStringList{QStringLiteral("hour"), QStringLiteral("--model=1"),
                          QStringLiteral("--total-hour=1"), QStringLiteral("--total-min=1"),
                          QStringLiteral("--load-hour=1"), QStringLiteral("--load-min=1")}}) {
            SCOPED_TRACE((list + command).join(u' ').toStdString());
            const TCliRun run = RunCli(list + QStringList{QStringLiteral("--slave=1")} + command);
            EXPECT_EQ(run.Exit, 1) << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains(QStringLiteral("name the same link")))
                << run.Err.toStdString();
            EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
        }
    }
    // Two different loopback addresses are truly two links, yet a number command is still refused.
    // Whether anything listens on the second address does not matter, because the refusal comes
    // first.
    for (const QStringList& command :
         {QStringList{QStringLiteral("suffix"), QStringLiteral("--number=7")},
          QStringList{QStringLiteral("board"), QStringLiteral("--number=7")}}) {
        const TCliRun run =
            RunCli(QStringList{QStringLiteral("--lan"),
                               QStringLiteral("127.0.0.1:%1,127.0.0.2:%1").arg(port),
                               QStringLiteral("--slave=1")} +
                   command);
        EXPECT_EQ(run.Exit, 1) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QStringLiteral("give it one link"))) << run.Err.toStdString();
    }
    // Not one refused run above reached the simulator with a request.
    EXPECT_EQ(sim->CountLines(QStringLiteral("-- request")), 0);
    // Nothing listens on port 1, so a link failure gives status 2. That keeps the status 1 of the
    // cases above separate from a failed connection.
    EXPECT_EQ(RunCli({QStringLiteral("--lan"), QStringLiteral("127.0.0.1:1"),
                      QStringLiteral("--slave=1"), QStringLiteral("test")})
                  .Exit,
              2);
}

// A reply delivered twice: a copy already there when the next request goes out is dropped; one
// that comes after it has that request's shape and is taken, and only reading twice finds it.
TEST_P(CliCommands, DuplicatedRepliesAreDroppedOrFoundByReadingTwice) {
    // Model 1's read covers 4096 bytes, checked below against the simulator's pattern.
    const QString file = Path(QStringLiteral("read.txt"));
    const QStringList read{QStringLiteral("read"), QStringLiteral("--memory-model=1"),
                           QStringLiteral("-o"), file};
    // The first part runs only over TCP. Its simulator lives inside the block and is stopped
    // before the second simulator starts.
    if (QLatin1String(GetParam()) == QLatin1String("tcp")) {
        // Back to back in the stream, the copy arrives with its reply.
        auto sim = Sim({QStringLiteral("--duplicate-every"), QStringLiteral("9:0")});
        const QString trace = Path(QStringLiteral("trace.txt"));
        const TCliRun run =
            RunCli(Link(*sim) + QStringList{QStringLiteral("--trace"), trace} + read);
        // Despite the copies the read succeeds, and every byte equals the pattern.
        ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
        QFile readFile(file);
        ASSERT_TRUE(readFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(QByteArray::fromHex(readFile.readAll()), DefaultBytes(0, 4096));
        QFile traceFile(trace);
        ASSERT_TRUE(traceFile.open(QIODevice::ReadOnly));
        // The trace marks each copy it drops as stale on a line of its own. At least ten such
        // lines must appear.
        EXPECT_GE(traceFile.readAll().count("  stale\n"), 10);
    }
    // With this setting a copy can look like the next request's answer. Only the second read of
    // --verify catches it.
    auto sim = Sim({QStringLiteral("--duplicate-every"), QStringLiteral("9:120")});
    // The file is filled in advance, so the test can show that a failed verify leaves it
    // untouched.
    Write(QStringLiteral("read.txt"), "kept");
    const TCliRun twice = RunCli(Link(*sim) + read + QStringList{QStringLiteral("--verify")});
    EXPECT_EQ(twice.Exit, 5) << twice.Err.toStdString();
    EXPECT_TRUE(twice.Err.contains(QStringLiteral("the two reads differ")))
        << twice.Err.toStdString();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept")) << "a read that did not verify writes nothing";
}

// A gateway that repeats replies shifts the read-back of a write: the blocks found different are
// read again on a quiet line, and only a difference that second read confirms is reported.
TEST_P(CliCommands, ARepeatedReplyIsNeverReportedAsADifference) {
    // A copy of a reply can shift the read-back, which then makes blocks look different even
    // though the write was right.
    auto sim = Sim({QStringLiteral("--duplicate-every"), QStringLiteral("9:120")});
    QByteArray picture(4096, '\0');
    // The pattern varies from byte to byte and wraps at 256: byte 3 holds 7, and byte 110 gives
    // 256, stored as 0.
    for (int k = 0; k < picture.size(); ++k)
        picture[k] = char(k * 7 / 3);
    const QString file = Write(QStringLiteral("picture.txt"), picture.toHex());
    const QString trace = Path(QStringLiteral("trace.txt"));
    const TCliRun run =
        RunCli(Link(*sim) + QStringList{QStringLiteral("--json"), QStringLiteral("--trace"), trace,
                                        QStringLiteral("write"), QStringLiteral("--memory-model=0"),
                                        file, QStringLiteral("--verify")});
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    // toInt(-1) turns a missing key into -1, which fails the check that at least one block was
    // read again.
    const int again = result.value(QStringLiteral("blocks_read_again")).toInt(-1);
    EXPECT_GT(again, 0) << run.Out.toStdString();
    QFile traceFile(trace);
    ASSERT_TRUE(traceFile.open(QIODevice::ReadOnly));
    // Every block read again leaves exactly one line of this kind in the trace, so the two counts
    // must agree.
    EXPECT_EQ(traceFile.readAll().count("differs: read again on a quiet line"), again);
    sim->Stop(SIGTERM);
    // After the re-reads, the memory still holds the picture in every block of model 0's plan.
    ExpectMemoryHolds(0, picture);
}

// The log's row of what is about to be done is on the disk, not only in the system's cache,
// before the first frame leaves: the system calls in their order, as strace sees them.
TEST_P(CliCommands, TheRowBeforeTheFirstFrameIsSyncedToTheDisk) {
    // The log's CSV path and the call list are files of this test. strace runs the command as its
    // child.
    auto sim = Sim();
    const QString log = Path(QStringLiteral("synced.csv"));
    const QString calls = Path(QStringLiteral("calls.txt"));
    QProcess strace;
    // -f follows the command's threads and children, -y prints each descriptor with its file or
    // socket, and -s 200 keeps enough of each written buffer for the ",started," marker to show.
    strace.start(QStringLiteral("strace"),
                 QStringList{QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-s"),
                             QStringLiteral("200"), QStringLiteral("-e"),
                             QStringLiteral("trace=write,writev,sendto,sendmsg,fsync,fdatasync"),
                             QStringLiteral("-o"), calls, QStringLiteral(QUORRIN_CLI_PATH)} +
                     Link(*sim) +
                     QStringList{QStringLiteral("--log"), log, QStringLiteral("test")});
    // waitForFinished also returns false when strace could not be started at all.
    ASSERT_TRUE(strace.waitForFinished(30000)) << "strace is a test dependency";
    ASSERT_EQ(strace.exitCode(), 0) << strace.readAllStandardError().toStdString();
    QFile file(calls);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Descriptors are matched by the canonical path in angle brackets. That keeps the match
    // working if the temporary folder's path contains a symbolic link.
    const QString logFd = u'<' + QFileInfo(log).canonicalFilePath() + u'>';
    // Under -y a socket appears as "<socket:" followed by its inode; the pseudo-terminal appears
    // by its path.
    const QString linkFd = QLatin1String(GetParam()) == QLatin1String("tcp")
                               ? QStringLiteral("<socket:")
                               : u'<' + sim->PtyPath() + u'>';
    // The index of each event's line, or -1 while it has not been seen.
    int started = -1, synced = -1, frame = -1;
    // The scan stops at the first write to the link. If a frame left before the row was synced,
    // frame is found too early and the order checks below fail.
    for (int i = 0; i < lines.size() && frame < 0; ++i) {
        const QString& line = lines[i];
        if (started < 0 && line.contains(logFd) && line.contains(QStringLiteral(",started,")))
            started = i;
        else if (started >= 0 && synced < 0 && line.contains(QStringLiteral("fsync(")) &&
                 line.contains(logFd))
            synced = i;
        else if (line.contains(linkFd) && !line.contains(QStringLiteral("fsync(")))
            frame = i;
    }
    EXPECT_GE(started, 0) << lines.join(u'\n').toStdString();
    EXPECT_GT(synced, started) << lines.join(u'\n').toStdString();
    EXPECT_GT(frame, synced) << lines.join(u'\n').toStdString();
}

// A second signal ends the command at once, without waiting for the transaction under way.
TEST_P(CliCommands, ASecondSignalEndsTheCommandAtOnce) {
    // The simulator's --drop-every 1 and a 5000 ms timeout keep a transaction open far longer than
    // the 2-second bound checked below.
    auto sim = Sim({QStringLiteral("--drop-every"), QStringLiteral("1")});
    QElapsedTimer clock;
    const TCliRun run =
        RunCli(Link(*sim) + QStringList{QStringLiteral("--timeout=5000"), QStringLiteral("test")},
               nullptr, [&](QProcess& cli) {
                   // Both signals are sent while the first request is open. The first signal gets
                   // 100 ms to be handled before the clock starts for the second.
                   EXPECT_TRUE(sim->WaitForLine(QStringLiteral("request 1:")));
                   ::kill(pid_t(cli.processId()), SIGINT);
                   QTest::qWait(100);
                   clock.start();
                   ::kill(pid_t(cli.processId()), SIGINT);
               });
    // The test expects a different value from the status 6 that one signal gives once a
    // transaction has ended.
    EXPECT_EQ(run.Exit, -2) << run.Err.toStdString();
    EXPECT_LT(clock.elapsed(), 2000);
}

// The log promises that no controller is programmed without its record: a row before the first
// frame, and the outcome also when a signal stops the run or stdout's reader has gone.
TEST_P(CliCommands, ASignalStopsTheRunAfterATransactionAndTheRecordStays) {
    // A write of model 1 takes many requests. The signal is sent after ten of them, so the run
    // must stop well before the write's end.
    auto sim = Sim({QStringLiteral("--delay-ms"), QStringLiteral("20")});
    const QString log = Path(QStringLiteral("line.csv"));
    QByteArray picture(4096, '\x3C');
    const QString file = Write(QStringLiteral("picture.txt"), picture.toHex());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // One simulator serves all three signals, so requests are counted from where the previous
        // run left off.
        const int before = sim->CountLines(QStringLiteral("-- request"));
        const TCliRun stopped = RunCli(
            Link(*sim) + QStringList{QStringLiteral("--log"), log, QStringLiteral("write"),
                                     QStringLiteral("--memory-model=1"), file},
            nullptr, [&](QProcess& cli) {
                EXPECT_TRUE(sim->WaitForLine(QStringLiteral("request %1:").arg(before + 10)));
                ::kill(pid_t(cli.processId()), signal);
            });
        EXPECT_EQ(stopped.Exit, 6) << stopped.Err.toStdString();
        EXPECT_TRUE(
            stopped.Err.startsWith(QStringLiteral("quorrin-cli: stopped by signal %1").arg(signal)))
            << stopped.Err.toStdString();
        EXPECT_EQ(stopped.Err.count(u'\n'), 1);
        // Waiting for a line that never comes, for 300 ms, reads in everything the simulator has
        // printed. That lets the count below include the requests of this run.
        sim->WaitForLine(QStringLiteral("no such line"),
                         300ms);  // reads what the simulator printed
        const int requests = sim->CountLines(QStringLiteral("-- request")) - before;
        EXPECT_GE(requests, 10);
        // The upper bound shows the write was cut short rather than finished.
        EXPECT_LT(requests, 126) << "the write did not go on to its end";
    }

    // Nobody reads the result: the command is carried out and recorded all the same.
    const TCliRun unread =
        RunCli(Link(*sim) + QStringList{QStringLiteral("--log"), log, QStringLiteral("test")},
               nullptr, [](QProcess& cli) { cli.closeReadChannel(QProcess::StandardOutput); });
    // Closing the command's stdout channel does not change its status, and its two rows still
    // reach the log.
    EXPECT_EQ(unread.Exit, 0) << unread.Err.toStdString();

    QFile csv(log);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Nine rows: the header plus a started row and an outcome row for each of the three signal
    // runs and the final test run.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_TRUE(
        rows[1].endsWith(QStringLiteral(",write,memory-model=1 file=%1,started,,").arg(file)));
    // On Linux SIGINT is 2 and SIGHUP is 1. Rows 2 and 6 are the outcomes of the first and third
    // signal runs, each naming the block it stopped at and status 6.
    EXPECT_TRUE(rows[2].contains(QStringLiteral(",stopped by signal 2 (write block at offset ")))
        << rows[2].toStdString();
    EXPECT_TRUE(rows[2].contains(QStringLiteral("),6,"))) << rows[2].toStdString();
    EXPECT_TRUE(rows[6].contains(QStringLiteral(",stopped by signal 1 (write block at offset ")))
        << rows[6].toStdString();
    EXPECT_TRUE(rows[7].endsWith(QStringLiteral(",test,,started,,")));
    EXPECT_TRUE(rows[8].contains(QStringLiteral(",test,,ok,0,")));
}

// The status is decided before anything is printed, and with --json every outcome is one
// object. Files of this computer that cannot be written once frames were sent have a status of
// their own: the log's outcome row, the read's file (which is then left as it was).
TEST_P(CliCommands, EveryOutcomeHasOneStatusAndWithJsonOneObject) {
    auto sim = Sim();
    // Even a usage error prints a single JSON object, carrying status 1.
    const TCliRun usage =
        RunCli(Link(*sim) + QStringList{QStringLiteral("--json"), QStringLiteral("test"),
                                        QStringLiteral("--bogus")});
    EXPECT_EQ(usage.Exit, 1);
    EXPECT_EQ(QJsonDocument::fromJson(usage.Out.toUtf8()).object().value("exit_status").toInt(-1),
              1)
        << usage.Out.toStdString();

    // The file can grow by this much: the row before the frames fits, the outcome row does not.
    const auto limitTo = [](qint64 bytes) {
        // Returns a hook for RunCli that sets a limit in the child after fork and before exec, so
        // only the command is limited. With SIGXFSZ ignored, a write past the limit fails instead
        // of killing the process.
        return [bytes](QProcess& cli) {
            cli.setChildProcessModifier([bytes] {
                const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);
            });
        };
    };
    const QString log = Path(QStringLiteral("full.csv"));
    // An estimate of the header's length. oneRun below is this header plus one started row and one
    // outcome row.
    constexpr qint64 kLogHeaderBytes = 70;
    const TCliRun first =
        RunCli(Link(*sim) + QStringList{QStringLiteral("--log"), log, QStringLiteral("test")});
    ASSERT_EQ(first.Exit, 0);
    // The file already holds one run, so the limit is its size plus three quarters of one run's
    // two rows. For example, if oneRun is 230 the limit is 230 + (230 - 70) * 3 / 4 = 350.
    const qint64 oneRun = QFileInfo(log).size();
    const TCliRun full =
        RunCli(Link(*sim) + QStringList{QStringLiteral("--json"), QStringLiteral("--log"), log,
                                        QStringLiteral("test")},
               limitTo(oneRun + (oneRun - kLogHeaderBytes) * 3 / 4));
    // A log that cannot take the outcome row after frames were sent gives status 7, both in the
    // JSON and as one line on stderr.
    EXPECT_EQ(full.Exit, 7) << full.Err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(full.Out.toUtf8()).object().value("exit_status").toInt(-1), 7)
        << full.Out.toStdString();
    EXPECT_EQ(full.Err.count(u'\n'), 1) << full.Err.toStdString();
    // The next run's rows start lines of their own after the row that was cut short.
    ASSERT_EQ(
        RunCli(Link(*sim) + QStringList{QStringLiteral("--log"), log, QStringLiteral("test")}).Exit,
        0);
    QFile csv(log);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Splitting on '\n' leaves an empty last piece. Counting back from it: the new run's outcome,
    // then its started row, then the cut row, then the limited run's started row.
    const QList<QByteArray> rows = csv.readAll().split('\n');
    ASSERT_GE(rows.size(), 6);
    EXPECT_TRUE(rows[rows.size() - 5].endsWith(",test,,started,,")) << "the row before the frames";
    EXPECT_TRUE(rows[rows.size() - 3].endsWith(",test,,started,,"))
        << rows[rows.size() - 3].constData();
    // The new run's outcome starts with the time and has eight commas. So it is a whole row, not
    // one joined to the row that was cut short.
    EXPECT_TRUE(rows[rows.size() - 2].startsWith("20")) << rows[rows.size() - 2].constData();
    EXPECT_EQ(rows[rows.size() - 2].count(','), 8) << rows[rows.size() - 2].constData();

    const QString file = Write(QStringLiteral("old.txt"), "old");
    // A 1000-byte limit is too small for a read file, which must then fail without touching the
    // existing file.
    const TCliRun tooBig =
        RunCli(Link(*sim) + QStringList{QStringLiteral("read"), QStringLiteral("--memory-model=0"),
                                        QStringLiteral("-o"), file},
               limitTo(1000));
    EXPECT_EQ(tooBig.Exit, 7) << tooBig.Err.toStdString();
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // The pattern matches old.txt and any file beside it whose name starts the same way, so a
    // leftover partial file would raise the count above 1.
    EXPECT_EQ(QDir(FDir.path()).entryList({QStringLiteral("old.txt*")}, QDir::Files).size(), 1)
        << "no partial file is left beside it";
}

// One line in the command's own words for a link that fails, naming it and the system's reason.
TEST_P(CliCommands, LinkFailuresAreOneLineNamingTheLinkAndTheReason) {
    // A serial path that does not exist gives status 2 and a message that ends with the system's
    // reason text.
    const TCliRun missing = RunCli({QStringLiteral("--serial"), Path(QStringLiteral("ttyNone")),
                                    QStringLiteral("--slave=1"), QStringLiteral("test")});
    EXPECT_EQ(missing.Exit, 2);
    EXPECT_EQ(missing.Err,
              QStringLiteral("quorrin-cli: cannot open %1: No such file or directory\n")
                  .arg(Path(QStringLiteral("ttyNone"))));
    // Nothing listens on port 1, so the TCP connection is refused, and this also gives status 2.
    const TCliRun refused = RunCli({QStringLiteral("--lan"), QStringLiteral("127.0.0.1:1"),
                                    QStringLiteral("--slave=1"), QStringLiteral("test")});
    EXPECT_EQ(refused.Exit, 2);
    EXPECT_EQ(refused.Err, QStringLiteral("quorrin-cli: 127.0.0.1:1: connection refused\n"));

    // The controller goes away on the 20th request: 19 blocks were read.
    auto sim = Sim({QStringLiteral("--stop-after"), QStringLiteral("20")});
    // The message names the link the way the command's options do: the address and port for TCP,
    // or the pseudo-terminal's path.
    const QString name = QLatin1String(GetParam()) == QLatin1String("tcp")
                             ? QStringLiteral("127.0.0.1:%1").arg(sim->Port())
                             : sim->PtyPath();
    const TCliRun lost =
        RunCli(Link(*sim) + QStringList{QStringLiteral("read"), QStringLiteral("--memory-model=0"),
                                        QStringLiteral("-o"), Path(QStringLiteral("r.txt"))});
    // A link lost in the middle of a read gives status 3, and the message counts the blocks read
    // before it.
    EXPECT_EQ(lost.Exit, 3);
    EXPECT_EQ(lost.Err,
              QStringLiteral("quorrin-cli: %1: the link was lost after block 19\n").arg(name));
}

// Values that break a CSV row, an exception, and the settings file's ID read as the window reads
// it (0 is the broadcast address).
TEST_P(CliCommands, QuotedLogValuesExceptionsAndTheSettingsId) {
    // Every third reply is an exception: the second test gets one.
    auto sim = Sim({QStringLiteral("--exception"), QStringLiteral("2:3")});
    const QString log = Path(QStringLiteral("quote.csv"));
    // A double quote and a comma must not break the CSV row.
    TCliRun run = RunCli(Link(*sim) +
                         QStringList{QStringLiteral("--log"), log, QStringLiteral("suffix"),
                                     QStringLiteral("--year=\""), QStringLiteral("--company=,")});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    QFile csv(log);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The values field is quoted and the quote inside it doubled, so the row keeps its columns.
    EXPECT_TRUE(
        csv.readAll().contains(",suffix,\"target=0 year=\"\" company=, number=\",started,,\n"));

    // With its default retries the first test run succeeds. With no retries the run that meets the
    // exception ends in status 4 and names the exception.
    run = RunCli(Link(*sim) + QStringList{QStringLiteral("test")});
    EXPECT_EQ(run.Exit, 0);
    run = RunCli(Link(*sim) + QStringList{QStringLiteral("--retries=0"), QStringLiteral("test")});
    EXPECT_EQ(run.Exit, 4) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("exception 02"))) << run.Err.toStdString();

    // Dropping the last two items removes --slave 1, so the settings file's ID becomes the slave.
    const QStringList withoutSlave = Link(*sim).mid(0, Link(*sim).size() - 2);
    // 0 and 248 are refused with status 1, while 0x1 and 001 both read as slave 1. The three
    // retries let an accepted ID ride over the simulator's planted exceptions.
    for (const auto& [id, exit] : {std::pair{"0", 1}, {"0x1", 0}, {"001", 0}, {"248", 1}}) {
        const QString ini =
            Write(QStringLiteral("Tolma.ini"), QByteArray("[COM]\nID=") + id + "\n");
        run = RunCli(withoutSlave + QStringList{QStringLiteral("--settings"), ini,
                                                QStringLiteral("--retries=3"),
                                                QStringLiteral("test")});
        EXPECT_EQ(run.Exit, exit) << id << ": " << run.Err.toStdString();
    }
}

// A run that gives up on a late answer waits for it before it ends: the next run's first block
// never gets the answer meant for the last one. (Over TCP each run has a connection of its own;
// on a serial line the late answer would reach the next run.)
TEST_P(CliCommands, ALateAnswerNeverReachesTheNextRun) {
    // Reply 129, the second run's first block, comes two seconds late.
    auto sim = Sim({QStringLiteral("--late"), QStringLiteral("2000:129")});
    const QString file = Path(QStringLiteral("read.txt"));
    const QStringList read =
        Link(*sim) + QStringList{QStringLiteral("read"), QStringLiteral("--memory-model=1"),
                                 QStringLiteral("-o"), file};
    // The first run reads the whole of model 1. The second run's first block comes late, and with
    // no retries that run gives up with status 3.
    EXPECT_EQ(RunCli(read).Exit, 0);
    EXPECT_EQ(RunCli(QStringList{QStringLiteral("--retries=0")} + read).Exit, 3);
    // The third run's read comes out equal to the pattern. So the late answer was taken in by the
    // run that gave up, and never arrived as this run's first block.
    const TCliRun again = RunCli(read);
    ASSERT_EQ(again.Exit, 0) << again.Err.toStdString();
    QFile readFile(file);
    ASSERT_TRUE(readFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromHex(readFile.readAll()), DefaultBytes(0, 4096));
}

// Faults from the simulator, duplicated replies among them, end in a correct memory and status 0,
// or in status 3 or 5: never in status 0 over a wrong byte. QUORRIN_CLI_FAULT_SWEEPS sets the
// number of sweeps (1 by default), QUORRIN_FAULT_SEED the first seed.
TEST_P(CliCommands, FaultsEndCorrectOrFailedNeverWrong) {
    // qEnvironmentVariableIntValue gives 0 for a variable that is unset or not a number, so qMax
    // turns that into one sweep from seed 1.
    const int sweeps = qMax(1, qEnvironmentVariableIntValue("QUORRIN_CLI_FAULT_SWEEPS"));
    const int firstSeed = qMax(1, qEnvironmentVariableIntValue("QUORRIN_FAULT_SEED"));
    int correct = 0, failed = 0, wrong = 0;
    for (int n = 0; n < sweeps; ++n) {
        // The pseudo-terminal runs add 70000 to the seed, so with the defaults the two links use
        // seeds 1 and 70001.
        const int seed =
            firstSeed + n + (QLatin1String(GetParam()) == QLatin1String("pty") ? 70000 : 0);
        // The percent, the picture and the model row are drawn from this seed-driven generator in
        // that order, so one seed reproduces the whole sweep.
        QRandomGenerator plan{quint32(seed)};
        const int percent = 1 + int(plan.bounded(4));
        // Removing the old image means the memory compared below can only come from this sweep's
        // simulator.
        QFile::remove(Path(QStringLiteral("sim-memory.txt")));
        auto sim =
            Sim({QStringLiteral("--random"), QStringLiteral("%1:%2").arg(seed).arg(percent)});
        QByteArray picture(4096, '\0');
        for (char& b : picture)
            b = char(plan.bounded(256));
        const QString file = Write(QStringLiteral("faults-%1.txt").arg(n), picture.toHex());
        const int row = int(plan.bounded(3));
        const TCliRun write = RunCli(
            Link(*sim) + QStringList{QStringLiteral("write"), QStringLiteral("--verify"),
                                     QStringLiteral("--memory-model"), QString::number(row), file});
        const QString read = Path(QStringLiteral("faults-read-%1.txt").arg(n));
        const TCliRun readBack =
            RunCli(Link(*sim) + QStringList{QStringLiteral("read"), QStringLiteral("--verify"),
                                            QStringLiteral("--memory-model"), QString::number(row),
                                            QStringLiteral("-o"), read});
        // The saved memory is only read after the stop below.
        sim->Stop(SIGTERM);
        const QByteArray memory = MemoryOfSim(Path(QStringLiteral("sim-memory.txt")));
        QFile readFile(read);
        const QByteArray readBytes = readFile.open(QIODevice::ReadOnly)
                                         ? QByteArray::fromHex(readFile.readAll())
                                         : QByteArray();
        // Counts what a reported success got wrong. After status 0 from the write, each plan block
        // that differs from the picture adds 1. After status 0 from the read, a file that does not
        // match the start of memory or is shorter than 4056 bytes adds 1.
        int wrongHere = 0;
        if (write.Exit == 0)
            for (const TMemoryBlock& b : WritePlan(row))
                wrongHere += memory.mid(b.Offset, b.Length) != picture.mid(b.Offset, b.Length);
        if (readBack.Exit == 0)
            wrongHere += readBytes != memory.left(readBytes.size()) || readBytes.size() < 4056;
        // A sweep counts as done only if both commands reported success.
        const bool done = write.Exit == 0 && readBack.Exit == 0;
        // A duplicated reply taken for the next block makes a verification differ (status 5).
        const auto known = [](int exit) { return exit == 0 || exit == 3 || exit == 5; };
        // Any status other than 0, 3 or 5 from either command fails the test, even if no byte is
        // wrong.
        const bool statusKnown = known(write.Exit) && known(readBack.Exit);
        EXPECT_TRUE(statusKnown) << write.Err.toStdString() << readBack.Err.toStdString();
        // Each sweep lands in exactly one count: wrong if any byte was wrong, otherwise correct or
        // failed depending on whether both commands succeeded.
        wrong += wrongHere > 0;
        correct += wrongHere == 0 && done;
        failed += wrongHere == 0 && !done;
        // Each line carries the seed, so a sweep marked WRONG can be run again through
        // QUORRIN_FAULT_SEED. The flush makes the line appear at once.
        std::printf("%s cli sweep %d (seed %d, %d %% faults, model %d): write %d, read %d%s\n",
                    GetParam(), n, seed, percent, row, write.Exit, readBack.Exit,
                    wrongHere ? ": WRONG" : "");
        std::fflush(stdout);
    }
    std::printf("%s: %d cli sweeps: %d correct, %d failed, %d wrong\n", GetParam(), sweeps, correct,
                failed, wrong);
    EXPECT_EQ(wrong, 0);
}

// Link and the seed offset compare the parameter against "tcp" and "pty" exactly.
INSTANTIATE_TEST_SUITE_P(Links, CliCommands, ::testing::Values("tcp", "pty"));

// The command sends the window's frames for the same input: the window types into its pages and
// writes to one pseudo-terminal, the command gets the same values and writes to another.
using CliAndWindow = LinkedWindowFixture;

// The window writes to the fixture's pseudo-terminal. Each frame is compared byte for byte with
// the command's first frame for the same values.
TEST_F(CliAndWindow, TheCommandSendsTheWindowsFramesForTheSameInput) {
    ConnectSerial();
    // The window's writes go unanswered: no expiry may send its test meanwhile.
    HoldTimers();
    // A separate pseudo-terminal for the command keeps its frame apart from the window's.
    RawPty cliSide;
    // The answer to the window's confirmation dialog is queued before the click that opens it.
    // Then up to 64 bytes of the frame are taken within one second.
    const auto window = [&](TDsFancyButton* button, const std::function<void()>& type) {
        type();
        Dialogs.Answer(QStringLiteral("예"));
        QTest::mouseClick(button, Qt::LeftButton);
        return Pty->Receive(64, 1s);
    };
    // No retries and a 50 ms timeout make the unanswered command end quickly. Only its first frame
    // is compared.
    const auto command = [&](const QStringList& args) {
        QProcess cli;
        cli.start(QStringLiteral(QUORRIN_CLI_PATH),
                  QStringList{QStringLiteral("--serial"), cliSide.Path(),
                              QStringLiteral("--baud=19200"), QStringLiteral("--slave=1"),
                              QStringLiteral("--retries=0"), QStringLiteral("--timeout=50")} +
                      args);
        const QByteArray frame = cliSide.Receive(64, 1s);
        cli.waitForFinished(5000);
        return frame;
    };
    // List item 1 corresponds to the target given by name to the command. Both sides get the same
    // lower-case year and company.
    EXPECT_EQ(window(W->SuffixWrite,
                     [&] {
                         W->CBSuffix->SetItemIndex(1);
                         QTest::keyClicks(W->EDYear, QStringLiteral("n"));
                         QTest::keyClicks(W->EDCompany, QStringLiteral("a"));
                         QTest::keyClicks(W->EDNumber, QStringLiteral("7"));
                     }),
              command({QStringLiteral("suffix"), QStringLiteral("--target=Kestra M1,M2"),
                       QStringLiteral("--year=n"), QStringLiteral("--company=a"),
                       QStringLiteral("--number=7")}));
    EXPECT_EQ(window(W->BTBoardWrite,
                     [&] {
                         QTest::keyClicks(W->EDBoardYear, QStringLiteral("24"));
                         QTest::keyClicks(W->EDBoardNumber, QStringLiteral("345"));
                     }),
              command({QStringLiteral("board"), QStringLiteral("--year=24"),
                       QStringLiteral("--number=345")}));
    // Item 2 of the model list corresponds to the model named in the command.
    EXPECT_EQ(window(W->BTHour,
                     [&] {
                         W->CB_Model->SetItemIndex(2);
                         emit W->CB_Model->activated(2);  // as the operator's choice does
                         for (auto [box, text] : {std::pair{W->EDHour1, "4321"},
                                                  {W->EDMin1, "17"},
                                                  {W->EDHour2, "99"},
                                                  {W->EDMin2, "1"},
                                                  {W->EDHour3, "5"}}) {
                             // Clearing each box first makes the typed text replace what was there
                             // rather than add to it.
                             box->clear();
                             QTest::keyClicks(box, QString::fromLatin1(text));
                         }
                     }),
              command({QStringLiteral("hour"), QStringLiteral("--model=Orvel 500i"),
                       QStringLiteral("--total-hour=4321"), QStringLiteral("--total-min=17"),
                       QStringLiteral("--load-hour=99"), QStringLiteral("--load-min=1"),
                       QStringLiteral("--kw-hour=5")}));
}

// The window opens what the command reads, and the command writes what the window saves; the
// memory commands against libmodbus as the controller.
TEST_F(CliAndWindow, MemoryFilesPassBetweenWindowAndCommandAgainstLibmodbus) {
    // libmodbus serves the controller side of a pseudo-terminal pair. The command talks to the
    // other end.
    Start();
    PtyLink line;
    ModbusRtuServer server(line.PeerPath());
    // Register a holds a * 7, kept to its low 16 bits.
    server.FillHolding([](int address) { return quint16(address * 7); });
    const QStringList link{QStringLiteral("--serial"), line.ProgramPath(),
                           QStringLiteral("--slave=1")};
    QTemporaryDir dir;
    const QString read = dir.filePath(QStringLiteral("read.txt"));
    // A block at byte offset o asks for the registers from 0xC000 + o, two bytes each.
    const auto registerOf = [](int k) { return 0xC000 + k / 32 * 32 + k % 32 / 2; };
    // The read writes a file that the window then opens, and the comparison below checks it
    // register by register.
    TCliRun run =
        RunCli(link + QStringList{QStringLiteral("read"), QStringLiteral("--memory-model=1"),
                                  QStringLiteral("-o"), read});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();

    // The file dialog's answer is queued before the click that opens the dialog.
    W->PageControl1->setCurrentWidget(W->TabSheet3);
    Dialogs.AnswerFileDialog(read);
    QTest::mouseClick(W->BTOpen, Qt::LeftButton);
    // The window shows the memory as hex text, which is turned back into 4096 bytes.
    const QByteArray opened = QByteArray::fromHex(MemoryText(*W->mmOpen).toLatin1());
    ASSERT_EQ(opened.size(), 4096);
    // Each register takes two bytes, high byte first. For example, byte 40 lies in the block at
    // offset 32 and belongs to its third register: 0xC000 + 32 + 4, i.e. 0xC024.
    for (int k = 0; k < 4096; k += 2)
        EXPECT_EQ((quint8(opened[k]) << 8) | quint8(opened[k + 1]), quint16(registerOf(k) * 7))
            << k;

    // The window saves a changed text; the command writes it and verifies it.
    QByteArray changed = opened;
    // Reversing the bytes changes almost every register, so a block left unwritten would show.
    std::reverse(changed.begin(), changed.end());
    SetMemoryText(*W->mmOpen, QString::fromLatin1(changed.toHex().toUpper()));
    const QString saved = dir.filePath(QStringLiteral("saved.txt"));
    Dialogs.AnswerFileDialog(saved);
    // Both dialogs the save opens are answered before the click: the file name first, then the
    // confirmation.
    Dialogs.Answer(QStringLiteral("확인"));
    QTest::mouseClick(W->BTSave, Qt::LeftButton);
    // The command writes the file the window saved and reads it back, with status 0 only if the
    // two agree.
    run = RunCli(link + QStringList{QStringLiteral("write"), QStringLiteral("--verify"),
                                    QStringLiteral("--memory-model=1"), saved});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    // In each block of model 1's plan, every register must hold the changed bytes, high byte
    // first.
    for (const TMemoryBlock& b : WritePlan(1))
        for (int k = b.Offset; k < b.Offset + b.Length; k += 2)
            EXPECT_EQ(server.HoldingRegister(registerOf(k)),
                      (quint8(changed[k]) << 8) | quint8(changed[k + 1]))
                << k;
}

}  // namespace
