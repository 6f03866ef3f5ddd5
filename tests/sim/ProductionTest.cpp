/*
 * Runs the command-line program as a child process against simulated controllers on
 * pseudo-terminals and against a store, then checks its status, its one-line errors, its JSON, CSV
 * and log output, the store's records and what each simulator ended up holding. The Production
 * fixture runs each of its tests once on a SQLite file and once on a PostgreSQL server of its own:
 * SetUp picks the store and WithStore appends it to a command. A typical test adds a series,
 * starts simulators, runs the command, stops the simulators with SIGTERM, reads their state files
 * and lists the records through the command itself. The ProductionStores and ProductionJobs tests
 * set up their own folders, servers and stores.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "SimProcess.h"
#include "production/LinkRuns.h"
#include "support/PostgresServer.h"
#include "support/RawPty.h"

namespace {

using namespace std::chrono_literals;

// Runs the command with RunCli's setup hook left empty; elsewhere in this file that hook changes
// the child's environment or limits before it starts. `during`, when given, receives the running
// QProcess. Tests here use it to wait for a simulator line and then kill, signal or disturb the
// store under the run.
TCliRun Cli(const QStringList& arguments, const std::function<void(QProcess&)>& during = nullptr) {
    return RunCli(arguments, nullptr, during);
}

// Text that is not a JSON array, such as the empty output of a refused command, parses to an empty
// array, so the size checks report it.
QJsonArray JsonArray(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// A file that cannot be opened, including one that does not exist, gives an empty array, the same
// as an empty file.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A record's steps as "step=result".
QStringList StepResults(const QJsonObject& record) {
    // Gives one entry for each element of the record's "steps" array, in stored order. A record
    // without steps gives an empty list. For example {"step":"suffix","result":"link lost"}
    // becomes "suffix=link lost".
    QStringList steps;
    for (const QJsonValue& step : record.value(QStringLiteral("steps")).toArray())
        steps << step.toObject().value(QStringLiteral("step")).toString() + u'=' +
                     step.toObject().value(QStringLiteral("result")).toString();
    return steps;
}

// Production runs on both stores: a SQLite file, and a PostgreSQL server of the test's own.
class Production : public ::testing::TestWithParam<const char*> {
protected:
    // For "postgresql" a server is started and its URL used; if it fails to start, the fatal
    // assertion ends SetUp and the test body is not run. Otherwise the store is a SQLite path
    // inside this test's temporary folder, so every test starts on a fresh store that its first
    // command creates.
    void SetUp() override {
        if (QLatin1String(GetParam()) == QLatin1String("postgresql")) {
            Server = std::make_unique<TPostgresServer>();
            ASSERT_TRUE(Server->Started()) << Server->Error().toStdString();
            Store = Server->Url();
        } else {
            Store = QStringLiteral("sqlite:") + Dir.filePath(QStringLiteral("production.sqlite"));
        }
    }
    // The store goes after every other argument. Job commands in this file are run without it,
    // because they refuse --store, as a case below checks.
    QStringList WithStore(const QStringList& arguments) const {
        return arguments + QStringList{QStringLiteral("--store"), Store};
    }
    // The state is kept in <name>.json in the fixture's folder, the file HeldSuffixNumber reads
    // once the simulator has been stopped, so every simulator of a test needs its own name. EXPECT
    // rather than ASSERT because a fatal assertion cannot be used in a function returning a value:
    // a failed start is reported and the simulator is returned all the same.
    std::unique_ptr<TSimProcess> Sim(const QString& name, QStringList options = {}) {
        options << QStringLiteral("--no-tcp") << QStringLiteral("--state-file")
                << Dir.filePath(name + QStringLiteral(".json"));
        auto sim = std::make_unique<TSimProcess>(options);
        EXPECT_TRUE(sim->Started()) << sim->ErrorOutput().toStdString();
        return sim;
    }
    // Lists records through the command's own `records --json` with the given filter. As in Sim, a
    // failing status is only reported and the output is parsed anyway.
    QJsonArray Records(const QStringList& filter = {}) {
        const TCliRun run = Cli(
            WithStore(QStringList{QStringLiteral("records"), QStringLiteral("--json")} + filter));
        EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
        return JsonArray(run.Out);
    }
    // A series of year N and company A covering first to last inclusive. The fixed year and
    // company matter where a case below adds a series whose range would overlap.
    void AddSeries(const QString& name, int first, int last) {
        const TCliRun run = Cli(WithStore(
            {QStringLiteral("series"), QStringLiteral("add"), name, QStringLiteral("--year=N"),
             QStringLiteral("--company=A"), QStringLiteral("--first=%1").arg(first),
             QStringLiteral("--last=%1").arg(last)}));
        ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    }

    // Holds the state files, images, logs and SQLite file of one test; it is removed with the
    // fixture.
    QTemporaryDir Dir;
    // Null for the SQLite parameter. Tests check it to tell the two stores apart and use it to
    // stop, start or query the server.
    std::unique_ptr<TPostgresServer> Server;
    // The --store value: the server's URL, or "sqlite:" followed by the file's path.
    QString Store;
};

TEST_P(Production, AUnitIsProgrammedStepByStepAndEveryRunLeavesItsRecord) {
    // Four numbers, 500 to 503. The runs below take them one by one, so the last run finds the
    // series used up.
    AddSeries(QStringLiteral("N26"), 500, 503);
    auto sim = Sim(QStringLiteral("a"));
    const QStringList link{QStringLiteral("--serial"), sim->PtyPath(), QStringLiteral("--slave=1")};
    QFile image(Dir.filePath(QStringLiteral("golden.txt")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    // 4096 bytes written as hex text, so the file holds 8192 characters. The record's image hash
    // below is taken of these text bytes, not of the bytes they encode.
    image.write(QByteArray(4096, '\x5C').toHex());
    image.close();
    const QStringList unit{QStringLiteral("program"),
                           QStringLiteral("--image"),
                           image.fileName(),
                           QStringLiteral("--memory-model=1"),
                           QStringLiteral("--board-year=26"),
                           QStringLiteral("--board-month=12"),
                           QStringLiteral("--hour-model=1"),
                           QStringLiteral("--total-hour=0"),
                           QStringLiteral("--total-min=0"),
                           QStringLiteral("--load-hour=0"),
                           QStringLiteral("--load-min=0"),
                           QStringLiteral("--series=N26"),
                           QStringLiteral("--station=line4")};
    // Every step is given, so the record lists image, board, hour and suffix in that order.
    TCliRun run = Cli(WithStore(link + unit));
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    // 500 is the series' first number, so this first unit gets it.
    EXPECT_TRUE(run.Out.contains(QStringLiteral("series N26 number 500 (NA00500)")))
        << run.Out.toStdString();

    // The controller's memory, board suffix and serial-number suffix are what was recorded.
    sim->Stop(SIGTERM);
    // Read only after the simulator has been stopped above.
    const QString stateFile = Dir.filePath(QStringLiteral("a.json"));
    EXPECT_EQ(HeldSuffixNumber(stateFile), 500);
    const QJsonArray records = Records();
    ASSERT_EQ(records.size(), 1);
    const QJsonObject record = records[0].toObject();
    EXPECT_EQ(record.value(QStringLiteral("number")).toInt(), 500);
    EXPECT_EQ(record.value(QStringLiteral("suffix_outcome")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(record.value(QStringLiteral("station")).toString(), QStringLiteral("line4"));
    EXPECT_EQ(record.value(QStringLiteral("exit_status")).toInt(-1), 0);
    EXPECT_EQ(record.value(QStringLiteral("image_sha256")).toString(),
              QString::fromLatin1(
                  QCryptographicHash::hash(FileBytes(image.fileName()), QCryptographicHash::Sha256)
                      .toHex()));
    // No board number was given, so that field is empty while year and month keep their values.
    EXPECT_EQ(record.value(QStringLiteral("board_values")).toString(),
              QStringLiteral("year=26 month=12 number="));
    EXPECT_EQ(StepResults(record),
              (QStringList{QStringLiteral("image=ok"), QStringLiteral("board=ok"),
                           QStringLiteral("hour=ok"), QStringLiteral("suffix=ok")}));

    // A failed earlier step takes no number; a controller that rejects the suffix uses its
    // number all the same (outcome failed); one that does not answer may hold it (unknown).
    auto refusing = Sim(QStringLiteral("b"), {QStringLiteral("--exception"), QStringLiteral("4")});
    const QStringList refused{QStringLiteral("--serial"), refusing->PtyPath(),
                              QStringLiteral("--slave=1"), QStringLiteral("--retries=0"),
                              QStringLiteral("program")};
    // The board step is refused first, so the run ends with status 4 before its suffix step and
    // takes no number. This is record 1 below.
    run = Cli(WithStore(
        refused + QStringList{QStringLiteral("--board-year=1"), QStringLiteral("--series=N26")}));
    EXPECT_EQ(run.Exit, 4) << run.Err.toStdString();
    // With only the suffix step, the refusal comes after number 501 was taken, which is recorded
    // with outcome failed.
    run = Cli(WithStore(refused + QStringList{QStringLiteral("--series=N26")}));
    EXPECT_EQ(run.Exit, 4) << run.Err.toStdString();
    // --drop-every 1 leaves every request unanswered. With a 100 ms timeout and no retries, the
    // run ends with status 3 and number 502 is recorded as unknown.
    auto silent = Sim(QStringLiteral("c"), {QStringLiteral("--drop-every"), QStringLiteral("1")});
    run = Cli(WithStore({QStringLiteral("--serial"), silent->PtyPath(), QStringLiteral("--slave=1"),
                         QStringLiteral("--retries=0"), QStringLiteral("--timeout=100"),
                         QStringLiteral("program"), QStringLiteral("--series=N26")}));
    EXPECT_EQ(run.Exit, 3);
    // The link lost with the suffix frame on its way: the record still names the step.
    auto stopping = Sim(QStringLiteral("d"), {QStringLiteral("--stop-after"), QStringLiteral("2")});
    run = Cli(WithStore({QStringLiteral("--serial"), stopping->PtyPath(),
                         QStringLiteral("--slave=1"), QStringLiteral("program"),
                         QStringLiteral("--board-year=1"), QStringLiteral("--series=N26")}));
    EXPECT_EQ(run.Exit, 3) << run.Err.toStdString();
    // The series is used up: nothing is sent, nothing is stored.
    refusing->WaitForLine(QStringLiteral("no such line"), 200ms);
    const int requests = refusing->CountLines(QStringLiteral("-- request"));
    // 500 to 503 are all taken, so this run is refused with status 8 before it sends a frame, and
    // it stores no record.
    run = Cli(WithStore(refused + QStringList{QStringLiteral("--series=N26")}));
    EXPECT_EQ(run.Exit, 8);
    EXPECT_EQ(run.Err, QStringLiteral("quorrin-cli: series N26 is used up\n"));
    refusing->WaitForLine(QStringLiteral("no such line"), 200ms);
    EXPECT_EQ(refusing->CountLines(QStringLiteral("-- request")), requests);

    // Five records in run order: 500 ok, the failed board step, 501 failed, 502 unknown, 503
    // unknown. The used-up run left none.
    const QJsonArray all = Records();
    ASSERT_EQ(all.size(), 5);
    // Numbers are JSON doubles and become their decimal text. A null or missing field gives an
    // empty string, which is why the record without a number compares equal to QString().
    const auto field = [&](int i, const char* name) {
        const QJsonValue value = all[i].toObject().value(QLatin1String(name));
        return value.isDouble() ? QString::number(value.toInt()) : value.toString();
    };
    EXPECT_EQ(field(1, "number"), QString()) << "a failed board step takes no number";
    EXPECT_EQ(field(2, "number") + field(2, "suffix_outcome"), QStringLiteral("501failed"));
    EXPECT_EQ(field(3, "number") + field(3, "suffix_outcome"), QStringLiteral("502unknown"));
    EXPECT_EQ(field(4, "number") + field(4, "suffix_outcome"), QStringLiteral("503unknown"));
    EXPECT_EQ(StepResults(all[4].toObject()),
              (QStringList{QStringLiteral("board=ok"), QStringLiteral("suffix=link lost")}));
    // Only the two unknown outcomes may still be held by a controller, so they are the unresolved
    // ones, 502 first.
    const QJsonArray unresolved = Records({QStringLiteral("--unresolved")});
    ASSERT_EQ(unresolved.size(), 2);
    EXPECT_EQ(unresolved[0].toObject().value(QStringLiteral("number")).toInt(), 502);
    EXPECT_EQ(
        Records({QStringLiteral("--series=N26"), QStringLiteral("--since=2000-01-01")}).size(), 4);
    // A start date in the future leaves no record.
    EXPECT_EQ(Records({QStringLiteral("--since=2999-01-01")}).size(), 0);
}

// Bad input: one line, its status, nothing sent, the store unchanged.
TEST_P(Production, BadStoreInputIsRefusedWithNothingSent) {
    // S covers 0 to 9 for year N and company A. Cases below collide with it by name and by range.
    AddSeries(QStringLiteral("S"), 0, 9);
    auto sim = Sim(QStringLiteral("a"));
    // 4096 bytes of text, not a SQLite database.
    const QString notSqlite = Dir.filePath(QStringLiteral("notes.txt"));
    QFile notes(notSqlite);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray(4096, 'x'));
    notes.close();
    const QString foreign = Dir.filePath(QStringLiteral("foreign.sqlite"));
    // A SQLite file made by the sqlite3 tool, holding a table of its own and none of this
    // program's.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {foreign, QStringLiteral("CREATE TABLE parts (id INTEGER)")}),
              0);
    const QString newer = Dir.filePath(QStringLiteral("newer.sqlite"));
    // The command creates its schema in a new file. sqlite3 then raises the stored version to 3,
    // above the version this program knows.
    ASSERT_EQ(Cli({QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--store"),
                   QStringLiteral("sqlite:") + newer})
                  .Exit,
              0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {newer, QStringLiteral("UPDATE quorrin_schema SET version = 3")}),
              0);
    // A folder no file can be created in: without write rights, and for root immutable.
    QDir().mkpath(Dir.filePath(QStringLiteral("ro")));
    const QString readOnly = Dir.filePath(QStringLiteral("ro"));
    // The owner may read and enter but not write. Root ignores these bits, so chattr +i also makes
    // the folder immutable; where chattr fails, its status is ignored.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), readOnly});
    // Probes whether a file can still be created there. If it can, the read-only case is skipped
    // in the loop instead of failing.
    const bool readOnlyHere = !QTemporaryFile(readOnly + QStringLiteral("/probe-XXXXXX")).open();
    // An empty folder given to libpq as host= is taken as a socket directory, and no server
    // listens there.
    QTemporaryDir noServer;

    // A run that would send a board write if it ever got past the store.
    const QStringList program{QStringLiteral("--serial"), sim->PtyPath(),
                              QStringLiteral("--slave=1"), QStringLiteral("program"),
                              QStringLiteral("--board-year=1")};
    const QStringList add{QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("T"),
                          QStringLiteral("--year=N"), QStringLiteral("--company=B")};
    // Status 1 where the arguments are refused as given: a last number of 65536, a reversed range
    // 9 to 8, the name S taken again, U overlapping S's 0..9 for the same year and company, a
    // mysql URL, and a postgresql URL without a database. Status 8 where the series or the store
    // cannot be used: no such series, no server, a folder that cannot be written, a file that is
    // not SQLite, a newer schema, or another program's database.
    const struct {
        QStringList Arguments;
        int Exit;
    } cases[] = {
        {WithStore(program + QStringList{QStringLiteral("--series=none")}), 8},
        {WithStore(add + QStringList{QStringLiteral("--first=0"), QStringLiteral("--last=65536")}),
         1},
        {WithStore(add + QStringList{QStringLiteral("--first=9"), QStringLiteral("--last=8")}), 1},
        {WithStore({QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("S"),
                    QStringLiteral("--year=N"), QStringLiteral("--company=Z"),
                    QStringLiteral("--first=0"), QStringLiteral("--last=1")}),
         1},
        {WithStore({QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("U"),
                    QStringLiteral("--year=N"), QStringLiteral("--company=A"),
                    QStringLiteral("--first=9"), QStringLiteral("--last=20")}),
         1},
        {program + QStringList{QStringLiteral("--store"), QStringLiteral("mysql://x/y")}, 1},
        {program + QStringList{QStringLiteral("--store"), QStringLiteral("postgresql://host/")}, 1},
        {program + QStringList{QStringLiteral("--store"),
                               QStringLiteral("postgresql://quorrin@localhost:5439/quorrin?host=") +
                                   noServer.path()},
         8},
        {program + QStringList{QStringLiteral("--store"),
                               QStringLiteral("sqlite:") + readOnly + QStringLiteral("/p.sqlite")},
         8},
        {program + QStringList{QStringLiteral("--store"), QStringLiteral("sqlite:") + notSqlite},
         8},
        {program + QStringList{QStringLiteral("--store"), QStringLiteral("sqlite:") + newer}, 8},
        {program + QStringList{QStringLiteral("--store"), QStringLiteral("sqlite:") + foreign}, 8},
    };
    // Taken before the cases so the end of the test can show that no case changed them.
    const QByteArray foreignBefore = FileBytes(foreign);
    const QByteArray notesBefore = FileBytes(notSqlite);
    const QByteArray newerBefore = FileBytes(newer);
    const QString seriesBefore =
        Cli(WithStore({QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--json")}))
            .Out;
    // Each case must end with its status and exactly one line on standard error, beginning with
    // the program's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        // Skips only the read-only folder case, and only where the probe above could still create
        // a file.
        if (!readOnlyHere && c.Arguments.last().contains(readOnly))
            continue;
        const TCliRun run = Cli(c.Arguments);
        EXPECT_EQ(run.Exit, c.Exit) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("quorrin-cli: ")));
        EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
    }
    // Write permission and the flag are restored, or the temporary folder could not be removed
    // when the fixture ends.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), readOnly});
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A newer store is refused as newer, before anything is written to it.
    const QString newerSays = QStringLiteral(
        "has schema version 3, newer than this program's 2: use a newer quorrin-cli");
    EXPECT_TRUE(
        Cli(program + QStringList{QStringLiteral("--store"), QStringLiteral("sqlite:") + newer})
            .Err.contains(newerSays));
    // Only with a server, where one server holds several databases.
    if (Server) {
        // A database shared with another program whose tables have the names used here, and a
        // database of a newer schema: refused, and left as they are.
        const QString schemaTables = QStringLiteral(
            "SELECT string_agg(tablename, ' ' ORDER BY tablename) FROM pg_tables WHERE "
            "schemaname = 'public'");
        // The second argument names the database. These two get tables with this program's names
        // but other columns.
        Server->Query(QStringLiteral("CREATE TABLE series (name TEXT PRIMARY KEY, title TEXT)"),
                      QStringLiteral("theirs_series"));
        Server->Query(QStringLiteral("CREATE TABLE units (id SERIAL PRIMARY KEY, started_at TEXT)"),
                      QStringLiteral("theirs_units"));
        // Listing series on the fresh database named newer creates this program's schema there; it
        // is then set to version 3.
        ASSERT_EQ(Cli({QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--store"),
                       Server->Url(QStringLiteral("newer"))})
                      .Exit,
                  0);
        Server->Query(QStringLiteral("UPDATE quorrin_schema SET version = 3"),
                      QStringLiteral("newer"));
        // Each database, the text its refusal must contain, and the public tables it must still
        // hold afterwards, sorted and joined by spaces.
        const std::tuple<QString, QString, QString> refusals[] = {
            {QStringLiteral("theirs_series"), QStringLiteral("another program's tables"),
             QStringLiteral("series")},
            {QStringLiteral("theirs_units"), QStringLiteral("another program's tables"),
             QStringLiteral("units")},
            {QStringLiteral("newer"), newerSays, QStringLiteral("quorrin_schema series units")}};
        for (const auto& [name, says, tables] : refusals) {
            SCOPED_TRACE(name.toStdString());
            const TCliRun run =
                Cli(program + QStringList{QStringLiteral("--series=S"), QStringLiteral("--store"),
                                          Server->Url(name)});
            EXPECT_EQ(run.Exit, 8);
            EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains(says)) << run.Err.toStdString();
            // The tables are unchanged: for example newer still holds exactly "quorrin_schema
            // series units", so nothing was created or dropped.
            EXPECT_EQ(Server->Query(schemaTables, name), tables);
        }
        // Still version 3: the refused store was not rewritten.
        EXPECT_EQ(Server->Query(QStringLiteral("SELECT version FROM quorrin_schema"),
                                QStringLiteral("newer")),
                  QStringLiteral("3"));
    }
    // The same pause as before, then proof that no case sent a frame.
    sim->WaitForLine(QStringLiteral("no such line"), 200ms);
    EXPECT_EQ(sim->CountLines(QStringLiteral("-- request")), 0);
    EXPECT_EQ(FileBytes(notSqlite), notesBefore);
    EXPECT_EQ(FileBytes(newer), newerBefore);
    EXPECT_EQ(FileBytes(foreign), foreignBefore);
    // No write-ahead log may appear beside the foreign database.
    EXPECT_FALSE(QFile::exists(foreign + QStringLiteral("-wal")));
    EXPECT_EQ(
        Cli(WithStore({QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--json")}))
            .Out,
        seriesBefore);
    // The refused runs stored no record.
    EXPECT_EQ(Records().size(), 0);
}

// Several links from one run: each controller its own number and record, a link that fails
// stops no other, and the status is the highest of the links'.
TEST_P(Production, StationsRunAtOnceAndAFailingOneStopsNoOther) {
    // Eleven numbers, 10 to 20. Three are taken here, which leaves eight for the checks below.
    AddSeries(QStringLiteral("M"), 10, 20);
    std::vector<std::unique_ptr<TSimProcess>> sims;
    QStringList ports;
    for (int s = 0; s < 3; ++s) {
        sims.push_back(Sim(QStringLiteral("m%1").arg(s)));
        ports << sims.back()->PtyPath();
    }
    // A path where nothing exists, as a fourth link that fails at once.
    ports << Dir.filePath(QStringLiteral("ttyNone"));
    const QStringList program{QStringLiteral("--serial"), ports.join(u','),
                              QStringLiteral("--slave=1"), QStringLiteral("program"),
                              QStringLiteral("--series=M")};
    // The command's status is the highest of its links': 2 from the missing port, though the other
    // three succeed.
    TCliRun run = Cli(WithStore(program + QStringList{QStringLiteral("--json")}));
    EXPECT_EQ(run.Exit, 2) << run.Err.toStdString();
    const QJsonArray results = JsonArray(run.Out);
    // One JSON object per link, in the order the links were given.
    ASSERT_EQ(results.size(), 4) << run.Out.toStdString();
    std::set<int> numbers;
    for (int s = 0; s < 3; ++s) {
        const QJsonObject r = results[s].toObject();
        EXPECT_EQ(r.value(QStringLiteral("exit_status")).toInt(-1), 0);
        numbers.insert(r.value(QStringLiteral("number")).toInt(-1));
        // Each simulator is stopped before its state file is read; the number it holds must be the
        // one in its result.
        sims[size_t(s)]->Stop(SIGTERM);
        EXPECT_EQ(HeldSuffixNumber(Dir.filePath(QStringLiteral("m%1.json").arg(s))),
                  r.value(QStringLiteral("number")).toInt(-1));
    }
    // 10, 11 and 12, in whatever order the links took them.
    EXPECT_EQ(numbers, (std::set<int>{10, 11, 12}));
    EXPECT_EQ(results[3].toObject().value(QStringLiteral("exit_status")).toInt(), 2);
    // The failed link leaves a record too, so there are four.
    EXPECT_EQ(Records().size(), 4);

    // More links than numbers left: refused before anything is sent.
    run = Cli(WithStore(QStringList{QStringLiteral("--serial"), QStringLiteral("1,2,3,4,5,6,7,8,9"),
                                    QStringLiteral("--slave=1"), QStringLiteral("--json"),
                                    QStringLiteral("program"), QStringLiteral("--series=M")}));
    // Nine links against the eight numbers left (11 minus the 3 taken): refused with status 8,
    // though the output still has one object per link.
    EXPECT_EQ(run.Exit, 8);
    EXPECT_EQ(JsonArray(run.Out).size(), 9) << "one object for each link, as a run gives";
    EXPECT_EQ(run.Err,
              QStringLiteral("quorrin-cli: series M has 8 numbers left, fewer than the 9 links\n"));
    // Exactly as many numbers left as links is enough: the runs start (and here find no link).
    QStringList none;
    for (int l = 0; l < 8; ++l)
        none << Dir.filePath(QStringLiteral("ttyNone%1").arg(l));
    // Eight links and eight numbers: the check passes, every run starts, and each ends with status
    // 2 since no port exists.
    run = Cli(WithStore(QStringList{QStringLiteral("--serial"), none.join(u','),
                                    QStringLiteral("--slave=1"), QStringLiteral("program"),
                                    QStringLiteral("--series=M")}));
    EXPECT_EQ(run.Exit, 2) << run.Err.toStdString();
}

// Several stations at once, some killed at random moments (also between taking a number and
// recording its outcome): no number is recorded twice, every number taken has exactly one record,
// and every suffix a controller holds is a number recorded for its link. QUORRIN_STORE_UNITS sets
// the number of units (40 by default; scripts/faults --store runs 400).
TEST_P(Production, StationsKilledAtRandomNeverHandOutANumberTwice) {
    // Unset or not a number gives 0 and then 40 units. A set value is raised to at least 8, so 3
    // gives 8.
    const int asked = qEnvironmentVariableIntValue("QUORRIN_STORE_UNITS");
    const int units = asked > 0 ? qMax(8, asked) : 40;
    constexpr int kStations = 8;
    // The range holds units + 9 numbers. The rounds start ceil(units / 8) * 8 runs, at most units
    // + 7, and the cut run takes one more. For 40 units that is 41 runs against 1000..1048.
    AddSeries(QStringLiteral("K"), 1000, 1000 + units + kStations);
    std::vector<std::unique_ptr<TSimProcess>> sims;
    for (int s = 0; s < kStations; ++s)
        sims.push_back(Sim(QStringLiteral("station%1").arg(s),
                           {QStringLiteral("--delay-ms"), QStringLiteral("15")}));
    // The same QUORRIN_FAULT_SEED gives the same kill choices; an unset seed gives seed 7.
    QRandomGenerator random(quint32(qEnvironmentVariableIntValue("QUORRIN_FAULT_SEED") + 7));
    // One run dies for certain between taking its number and recording the outcome: its
    // controller answers late, and the run is killed once the suffix frame has arrived.
    sims.push_back(Sim(QStringLiteral("station%1").arg(kStations),
                       {QStringLiteral("--delay-ms"), QStringLiteral("700")}));
    // The hook waits for the simulator to print its first request, the only frame of this run, and
    // then kills the command outright.
    const TCliRun cut = Cli(
        WithStore({QStringLiteral("--serial"), sims.back()->PtyPath(), QStringLiteral("--slave=1"),
                   QStringLiteral("program"), QStringLiteral("--series=K")}),
        [&](QProcess& cli) {
            EXPECT_TRUE(sims.back()->WaitForLine(QStringLiteral("request 1:")));
            cli.kill();
        });
    // The test expects -2 from RunCli for a killed command.
    EXPECT_EQ(cut.Exit, -2) << "killed";
    // The cut run counts as the first kill.
    int killed = 1;
    // Rounds of eight runs, one per station simulator, until at least `units` runs have started.
    for (int done = 0; done < units; done += kStations) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int s = 0; s < kStations; ++s) {
            auto cli = std::make_unique<QProcess>();
            // Started directly as QProcess so the eight runs of a round work at the same time.
            // Every step is given, so a run can die in any of them.
            cli->start(
                QStringLiteral(QUORRIN_CLI_PATH),
                WithStore({QStringLiteral("--serial"), sims[size_t(s)]->PtyPath(),
                           QStringLiteral("--slave=1"), QStringLiteral("program"),
                           QStringLiteral("--board-year=7"), QStringLiteral("--hour-model=3"),
                           QStringLiteral("--total-hour=1"), QStringLiteral("--total-min=1"),
                           QStringLiteral("--load-hour=1"), QStringLiteral("--load-min=1"),
                           QStringLiteral("--kw-hour=1"), QStringLiteral("--series=K")}));
            runs.push_back(std::move(cli));
        }
        // Halfway, the PostgreSQL server restarts under the runs: those it meets end with a
        // store status.
        const bool restart = Server && done == (units / kStations / 2) * kStations;
        if (restart) {
            // A 40 ms pause lets the runs reach the server before it goes away.
            QTest::qWait(40);
            EXPECT_TRUE(Server->Stop());
            EXPECT_TRUE(Server->Start());
        }
        // A third of the runs die at a moment between their start and about their end.
        std::map<int, int> killAt;
        for (int s = 0; s < kStations; ++s)
            if (random.bounded(3) == 0)
                killAt[s] = 20 + int(random.bounded(120));
        QElapsedTimer clock;
        clock.start();
        // Polls until no run is left running, killing each picked run once its time has passed. A
        // run that ended before its time is left alone, and its entry stays unused.
        for (bool any = true; any;) {
            any = false;
            for (int s = 0; s < kStations; ++s) {
                QProcess& cli = *runs[size_t(s)];
                if (cli.state() == QProcess::NotRunning)
                    continue;
                any = true;
                if (killAt.count(s) && clock.elapsed() >= killAt[s]) {
                    cli.kill();
                    killAt.erase(s);
                    ++killed;
                }
            }
            // The short wait also lets Qt process the children's state changes.
            QTest::qWait(2);
            // A round longer than 60 s fails the test instead of hanging it.
            ASSERT_LT(clock.elapsed(), 60000);
        }
        for (int s = 0; s < kStations; ++s) {
            QProcess& cli = *runs[size_t(s)];
            // Killed runs did not exit normally and have no status to check.
            if (cli.exitStatus() != QProcess::NormalExit)
                continue;
            // In the restart round a run may also end with 8 or 9, the store statuses; in every
            // other round each run that was not killed must succeed.
            if (restart)
                EXPECT_TRUE(cli.exitCode() == 0 || cli.exitCode() == 8 || cli.exitCode() == 9)
                    << cli.exitCode() << cli.readAllStandardError().toStdString();
            else
                EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        }
    }
    std::map<QString, std::set<int>> numbersOfLink;
    std::set<int> numbers;
    int pending = 0;  // runs that died between taking their number and recording its outcome
    // toInt gives -1 for a null number, so every record of series K must carry a number from 1000
    // up, and a number seen twice fails.
    for (const QJsonValue& value : Records({QStringLiteral("--series=K")})) {
        const QJsonObject r = value.toObject();
        pending +=
            r.value(QStringLiteral("suffix_outcome")).toString() == QStringLiteral("pending");
        const int number = r.value(QStringLiteral("number")).toInt(-1);
        ASSERT_GE(number, 1000);
        EXPECT_TRUE(numbers.insert(number).second) << "number " << number << " recorded twice";
        // Numbers grouped by their record's link text, to be matched against what each controller
        // holds.
        numbersOfLink[r.value(QStringLiteral("link")).toString()].insert(number);
    }
    // Every number taken has its record: the numbers recorded are exactly those handed out.
    const QJsonArray series = JsonArray(
        Cli(WithStore({QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--json")}))
            .Out);
    ASSERT_EQ(series.size(), 1);
    const int used = series[0].toObject().value(QStringLiteral("used")).toInt();
    // As many distinct numbers as were handed out, with the highest at 1000 + used - 1, means the
    // records cover exactly 1000 to 1000 + used - 1. For used = 3 that is 1000, 1001 and 1002.
    EXPECT_EQ(int(numbers.size()), used);
    if (!numbers.empty()) {
        EXPECT_EQ(*numbers.rbegin(), 1000 + used - 1);
    }
    // The cut run at least must have left its record pending.
    EXPECT_GE(pending, 1);
    // Includes the cut run's simulator, index 8, named station8.
    for (size_t s = 0; s < sims.size(); ++s) {
        sims[s]->Stop(SIGTERM);
        const int held = HeldSuffixNumber(Dir.filePath(QStringLiteral("station%1.json").arg(s)));
        if (held < 0)
            continue;  // every run on this link was killed before its suffix went out
        // The link text a record carries, built the same way from the simulator's path.
        const QString link = QStringLiteral("serial %1 9600 8N1").arg(sims[s]->PtyPath());
        EXPECT_TRUE(numbersOfLink[link].count(held)) << "station " << s << " holds " << held;
    }
    std::printf(
        "%s: %d units, %d runs killed (%d between taking a number and recording it), "
        "%d numbers taken\n",
        GetParam(), units, killed, pending, used);
}

// The store goes away after a number was taken: the controller holds it, the command says the
// outcome could not be recorded, and the unit is listed as unresolved once the store is back.
TEST_P(Production, AStoreThatGoesAwayLeavesTheUnitUnresolved) {
    if (!Server)
        GTEST_SKIP() << "a SQLite file does not go away";
    // The run takes number 1.
    AddSeries(QStringLiteral("G"), 1, 9);
    // A 700 ms answer delay keeps the run waiting at its suffix step while the server is stopped.
    auto sim = Sim(QStringLiteral("g"), {QStringLiteral("--delay-ms"), QStringLiteral("700")});
    // The server is stopped once the simulator has printed its first request, so the number is
    // taken but its outcome cannot be stored.
    const TCliRun run =
        Cli(WithStore({QStringLiteral("--serial"), sim->PtyPath(), QStringLiteral("--slave=1"),
                       QStringLiteral("program"), QStringLiteral("--series=G")}),
            [&](QProcess&) {
                EXPECT_TRUE(sim->WaitForLine(QStringLiteral("request 1:")));
                EXPECT_TRUE(Server->Stop());
            });
    // Status 9 with one error line: the store went away after the number was taken.
    EXPECT_EQ(run.Exit, 9) << run.Err.toStdString();
    EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
    // The server is started again before the simulator is stopped and the records are read.
    ASSERT_TRUE(Server->Start()) << Server->Error().toStdString();
    sim->Stop(SIGTERM);
    // The controller holds number 1 although its outcome never reached the store.
    EXPECT_EQ(HeldSuffixNumber(Dir.filePath(QStringLiteral("g.json"))), 1);
    // Its record stays pending and is listed as unresolved.
    const QJsonArray unresolved = Records({QStringLiteral("--unresolved")});
    ASSERT_EQ(unresolved.size(), 1);
    EXPECT_EQ(unresolved[0].toObject().value(QStringLiteral("number")).toInt(), 1);
    EXPECT_EQ(unresolved[0].toObject().value(QStringLiteral("suffix_outcome")).toString(),
              QStringLiteral("pending"));
}

// Runs every TEST_P of the Production fixture in this file once per store, the ones defined below
// included. The values are what SetUp compares.
INSTANTIATE_TEST_SUITE_P(Stores, Production, ::testing::Values("sqlite", "postgresql"));

// With several links, every row of the log names the station given and its own link, the outcome
// row the number the unit got, and every trace line its link.
TEST_P(Production, TheLogAndTheTraceNameStationLinkAndNumber) {
    if (Server)
        GTEST_SKIP() << "the same on every store";
    // Ten numbers from 70; the two links take 70 and 71.
    AddSeries(QStringLiteral("L"), 70, 79);
    auto a = Sim(QStringLiteral("la"));
    auto b = Sim(QStringLiteral("lb"));
    const QString log = Dir.filePath(QStringLiteral("line.csv"));
    const QString trace = Dir.filePath(QStringLiteral("trace.txt"));
    // Both links in one run, with a log file, a trace file and the station name.
    const TCliRun run =
        Cli(WithStore({QStringLiteral("--serial"), a->PtyPath() + u',' + b->PtyPath(),
                       QStringLiteral("--slave=1"), QStringLiteral("--log"), log,
                       QStringLiteral("--trace"), trace, QStringLiteral("program"),
                       QStringLiteral("--series=L"), QStringLiteral("--station=line4")}));
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    // The first line is the header and is dropped; empty lines are skipped.
    const QStringList rows =
        QString::fromUtf8(FileBytes(log)).split(u'\n', Qt::SkipEmptyParts).mid(1);
    // Two links give four rows here, and each is checked.
    ASSERT_EQ(rows.size(), 4);
    QStringList numbers;
    for (const QString& row : rows) {
        // The row is split on every comma, so nine fields also shows that no value here holds a
        // comma. Field 1 is the station, 2 the link, 5 the numbers text and 6 the outcome.
        const QStringList fields = row.split(u',');
        ASSERT_EQ(fields.size(), 9) << row.toStdString();
        EXPECT_EQ(fields[1], QStringLiteral("line4")) << row.toStdString();
        EXPECT_TRUE(fields[2] == QStringLiteral("serial %1 9600 8N1").arg(a->PtyPath()) ||
                    fields[2] == QStringLiteral("serial %1 9600 8N1").arg(b->PtyPath()))
            << row.toStdString();
        // Only rows with outcome ok carry the number the unit got.
        if (fields[6] == QStringLiteral("ok"))
            numbers << fields[5];
    }
    // Sorted because the two links may finish in either order.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("series=L number=70"),
                                    QStringLiteral("series=L number=71")}));
    // Every trace line must name one of the two links in the form " [serial <path> ".
    const QStringList lines = QString::fromUtf8(FileBytes(trace)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GE(lines.size(), 4);
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral(" [serial ") + a->PtyPath() + u' ') ||
                    line.contains(QStringLiteral(" [serial ") + b->PtyPath() + u' '))
            << line.toStdString();

    // A station name that is not UTF-8 could be neither shown nor recorded as given.
    QProcess shell;
    // The shell builds the station argument with printf, which turns \377 into the byte 0xFF after
    // "line"; that byte never occurs in UTF-8. $0, $1 and $2 are the command, the port and the
    // store.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" --serial \"$1\" --slave=1 --store \"$2\" program "
                                "--series=L --station \"$(printf 'line\\377')\""),
                 QStringLiteral(QUORRIN_CLI_PATH), a->PtyPath(), Store});
    ASSERT_TRUE(shell.waitForFinished(10000));
    // Refused as input with status 1 and one line naming the option.
    EXPECT_EQ(shell.exitCode(), 1);
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    EXPECT_EQ(err, QStringLiteral("quorrin-cli: --station: the value is not valid UTF-8\n"));
}

// Signals to a run of several links: one that comes before a link's run has its handlers stops
// that run like any other (status 6, under its link); a second one ends every link's run at once,
// and the command returns only when none is left. The status is the highest of the links'.
TEST_P(Production, SeveralLinksStopOnASignalAndEndOnTheSecond) {
    if (Server)
        GTEST_SKIP() << "the same on every store";
    // Both simulators answer after 100 ms, so the runs are still under way when the signals come.
    auto a = Sim(QStringLiteral("sa"), {QStringLiteral("--delay-ms"), QStringLiteral("100")});
    auto b = Sim(QStringLiteral("sb"), {QStringLiteral("--delay-ms"), QStringLiteral("100")});
    const QString none = Dir.filePath(QStringLiteral("ttyNone"));
    const QString image = Dir.filePath(QStringLiteral("image.txt"));
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An image of 4096 bytes as hex text for the write command.
    file.write(QByteArray(4096, '\x21').toHex());
    file.close();
    // A write over the given ports, comma-joined, with JSON output; it needs no store.
    const auto write = [&](const QStringList& ports) {
        return QStringList{QStringLiteral("--serial"),
                           ports.join(u','),
                           QStringLiteral("--slave=1"),
                           QStringLiteral("--json"),
                           QStringLiteral("write"),
                           QStringLiteral("--memory-model=0"),
                           image};
    };
    // As soon as the links' runs exist: they are still starting, without handlers of their own.
    TCliRun run = Cli(write({none, a->PtyPath(), b->PtyPath()}), [](QProcess& cli) {
        // Polls pgrep for the command's child processes, one pid per line, until it lists at least
        // two or 5 s pass, and then sends SIGINT.
        QDeadlineTimer deadline(5000);
        for (;;) {
            QProcess children;
            children.start(QStringLiteral("pgrep"),
                           {QStringLiteral("-P"), QString::number(cli.processId())});
            children.waitForFinished(1000);
            if (children.readAllStandardOutput().count('\n') >= 2 || deadline.hasExpired())
                break;
        }
        ::kill(pid_t(cli.processId()), SIGINT);
    });
    // The command's status is the highest of its links': 6, from the two stopped runs.
    EXPECT_EQ(run.Exit, 6) << run.Err.toStdString();
    QJsonArray results = JsonArray(run.Out);
    ASSERT_EQ(results.size(), 3) << run.Out.toStdString();
    // The missing port fails on its own with status 2.
    EXPECT_EQ(results[0].toObject().value(QStringLiteral("exit_status")).toInt(), 2);
    for (int i : {1, 2}) {
        const QJsonObject r = results[i].toObject();
        EXPECT_EQ(r.value(QStringLiteral("exit_status")).toInt(), 6);
        // Results keep the order of the links: index 1 is a's, index 2 is b's.
        EXPECT_TRUE(r.value(QStringLiteral("link"))
                        .toString()
                        .contains(i == 1 ? a->PtyPath() : b->PtyPath()));
    }
    // The missing port is named exactly once in the error output.
    EXPECT_EQ(run.Err.count(QStringLiteral("ttyNone")), 1)
        << "named once: " << run.Err.toStdString();

    // The highest status, wherever its link stands in the list.
    run = Cli({QStringLiteral("--serial"), none + u',' + a->PtyPath(), QStringLiteral("--slave=1"),
               QStringLiteral("test")});
    EXPECT_EQ(run.Exit, 2) << run.Err.toStdString();

    // Twice: the links' runs end at once, and none is left running.
    auto silent = Sim(QStringLiteral("sc"), {QStringLiteral("--drop-every"), QStringLiteral("1")});
    QElapsedTimer clock;
    // A first SIGINT once the silent simulator got its first request, a 300 ms wait, then a second
    // SIGINT with the clock started. Ending within 3 s shows the runs did not wait out their
    // timeout.
    run = Cli(
        write({a->PtyPath(), silent->PtyPath()}) + QStringList{QStringLiteral("--timeout=5000")},
        [&](QProcess& cli) {
            EXPECT_TRUE(silent->WaitForLine(QStringLiteral("request 1:")));
            ::kill(pid_t(cli.processId()), SIGINT);
            QTest::qWait(300);
            clock.start();
            ::kill(pid_t(cli.processId()), SIGINT);
        });
    EXPECT_LT(clock.elapsed(), 3000) << "the second signal ended the links' runs at once";
    // At least 6, the status of a stopped run.
    EXPECT_GE(run.Exit, 6) << run.Err.toStdString();
    QProcess left;
    // pgrep -f matches whole command lines; exit status 1 means no process naming the silent port
    // is left.
    left.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), silent->PtyPath()});
    ASSERT_TRUE(left.waitForFinished(5000));
    EXPECT_EQ(left.exitCode(), 1) << "still running: "
                                  << left.readAllStandardOutput().toStdString();

    // Too few file handles to start every link's run: those not started end with status 2 and
    // the reason, and the command does not wait for them. How many handles the command itself
    // needs depends on the build (a sanitizer takes some): the limit rises until one link's run
    // cannot be started while the command can.
    bool notStarted = false;
    // Tries limits of 12, 16 and so on up to 64 handles, at most 14 runs, and stops at the first
    // whose error says a link's run could not start.
    for (rlim_t handles = 12; handles <= 64 && !notStarted; handles += 4) {
        // Six TCP links to port 1 on loopback addresses, none of which is expected to answer.
        run =
            RunCli({QStringLiteral("--lan"),
                    QStringLiteral("127.0.0.1:1,127.0.0.2:1,127.0.0.3:1,127.0.0.4:1,127.0.0.5:1,"
                                   "127.0.0.6:1"),
                    QStringLiteral("--slave=1"), QStringLiteral("--json"), QStringLiteral("test")},
                   [handles](QProcess& cli) {
                       // The modifier runs in the child after fork and before exec, so both the
                       // soft and the hard limit apply to the command and to the runs it starts.
                       cli.setChildProcessModifier([handles] {
                           const rlimit limit{handles, handles};
                           ::setrlimit(RLIMIT_NOFILE, &limit);
                       });
                   });
        notStarted = run.Err.contains(QStringLiteral("cannot start the link's run"));
    }
    ASSERT_TRUE(notStarted) << "no limit left a link's run unstarted";
    // Status 2, with one JSON object per link, each naming its host:port link, started or not.
    EXPECT_EQ(run.Exit, 2) << run.Err.toStdString();
    results = JsonArray(run.Out);
    ASSERT_EQ(results.size(), 6) << run.Out.toStdString();
    for (const QJsonValue& r : results)
        EXPECT_TRUE(r.toObject().value(QStringLiteral("link")).toString().contains(u':'));
}

// A signal that comes while an earlier step's transaction is under way stops the run before a
// number is taken: the series keeps it, and no suffix frame leaves.
TEST_P(Production, ASignalBeforeTheNumberIsTakenKeepsIt) {
    if (Server)
        GTEST_SKIP() << "the same on every store";
    // Numbers from 30, none of which may be taken.
    AddSeries(QStringLiteral("K"), 30, 39);
    // A 600 ms answer delay keeps the board write's transaction open when the signal comes.
    auto sim = Sim(QStringLiteral("k"), {QStringLiteral("--delay-ms"), QStringLiteral("600")});
    // SIGINT goes out once the simulator has printed its first request, the board write.
    const TCliRun run =
        Cli(WithStore({QStringLiteral("--serial"), sim->PtyPath(), QStringLiteral("--slave=1"),
                       QStringLiteral("program"), QStringLiteral("--board-year=1"),
                       QStringLiteral("--series=K")}),
            [&](QProcess& cli) {
                EXPECT_TRUE(sim->WaitForLine(QStringLiteral("request 1:")));
                ::kill(pid_t(cli.processId()), SIGINT);
            });
    // Status 6, with a message that no number was taken.
    EXPECT_EQ(run.Exit, 6) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("before a number was taken")))
        << run.Err.toStdString();
    sim->WaitForLine(QStringLiteral("no such line"), 300ms);
    // A pause so every line is read, then only the board write may have arrived.
    EXPECT_EQ(sim->CountLines(QStringLiteral("-- request")), 1) << "the board write alone";
    const QJsonArray records = Records();
    ASSERT_EQ(records.size(), 1);
    // The run leaves a record, without a number.
    EXPECT_TRUE(records[0].toObject().value(QStringLiteral("number")).isNull());
    const TCliRun list = Cli(
        WithStore({QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--json")}));
    // The series' next number is still 30.
    EXPECT_TRUE(list.Out.contains(QStringLiteral("\"next\":30"))) << list.Out.toStdString();
}

// The next request the command sends to a controller played on a pseudo-terminal; empty when none
// comes in time.
QByteArray NextRequest(RawPty& controller) {
    // Reads the first 7 bytes, waiting up to a second each time. When byte 1 is 16, byte 6 counts
    // the data bytes, and the frame is 9 + count bytes: a count of 4 gives 13, so 6 more are read.
    // Any other request, or a start shorter than 7 bytes, is read up to 8 bytes.
    QByteArray request = controller.Receive(7, 1s);
    if (request.size() >= 7 && quint8(request[1]) == 16)
        request += controller.Receive(9 + quint8(request[6]) - int(request.size()), 1s);
    else if (request.size() < 8)
        request += controller.Receive(8 - int(request.size()), 1s);
    // Whatever arrived is returned, which may be empty or short.
    return request;
}

// A suffix written whose echo is lost, every later attempt refused as busy: the controller may
// hold the number, so the record says unknown and lists the unit as unresolved; only a suffix
// refused at every attempt is failed.
TEST_P(Production, ASuffixRefusedAfterALostEchoIsUnknownNotFailed) {
    // Numbers from 40: the first pass takes 40, the second 41.
    AddSeries(QStringLiteral("B"), 40, 49);
    for (const bool firstLost : {true, false}) {
        SCOPED_TRACE(firstLost ? "first echo lost" : "every attempt refused");
        // A new pseudo-terminal for each pass, on which the test plays the controller.
        RawPty controller;
        const TCliRun run = Cli(
            WithStore({QStringLiteral("--serial"), controller.Path(), QStringLiteral("--slave=1"),
                       QStringLiteral("--retries=2"), QStringLiteral("--timeout=100"),
                       QStringLiteral("program"), QStringLiteral("--series=B")}),
            [&](QProcess& cli) {
                // In the first pass the first function-16 request gets no answer, as if carried
                // out with its echo lost. Every other request gets an exception reply, function |
                // 0x80 with code 6, which the test treats as busy.
                bool written = false;
                while (cli.state() == QProcess::Running) {
                    const QByteArray request = NextRequest(controller);
                    // Nothing, or too little to read the function, came within a second, so the
                    // loop keeps listening while the command runs.
                    if (request.size() < 2)
                        continue;
                    const int function = quint8(request[1]);
                    if (function == 16 && firstLost && !written) {
                        written = true;  // carried out, its echo lost on the way
                        continue;
                    }
                    controller.Send(Frame({1, function | 0x80, 6}));
                }
            });
        // A lost echo leaves the number possibly held: status 3 and a message saying so. Refusals
        // alone give status 4 and no such message.
        EXPECT_EQ(run.Exit, firstLost ? 3 : 4) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
        EXPECT_EQ(run.Err.contains(QStringLiteral("may hold number")), firstLost)
            << run.Err.toStdString();
    }
    // Record 0 is the first pass, unknown; record 1 is the second, failed. Only the unknown one,
    // number 40, is unresolved.
    const QJsonArray all = Records();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].toObject().value(QStringLiteral("suffix_outcome")).toString(),
              QStringLiteral("unknown"));
    EXPECT_EQ(all[1].toObject().value(QStringLiteral("suffix_outcome")).toString(),
              QStringLiteral("failed"));
    const QJsonArray unresolved = Records({QStringLiteral("--unresolved")});
    ASSERT_EQ(unresolved.size(), 1);
    EXPECT_EQ(unresolved[0].toObject().value(QStringLiteral("number")).toInt(), 40);
}

// Where a store is found: the default file in the user's data folder, and a plant's server that
// asks for a password, taken from the URL, from PGPASSWORD or from ~/.pgpass.
TEST(ProductionStores, TheDefaultFileAndAServersPasswordFromEachPlace) {
    QTemporaryDir home;
    // Returns a setup hook that points HOME and XDG_DATA_HOME into the temporary folder, takes
    // PGPASSWORD and PGPASSFILE out, and adds each "NAME=value". section splits at the first '=',
    // so "PGPASSWORD=s3cret" sets PGPASSWORD to s3cret and a value may itself hold '='.
    const auto inHome = [&](const QStringList& variables) {
        // home is captured by reference and must outlive the hook; variables is copied into it.
        return [&home, variables](QProcess& cli) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), home.path());
            environment.insert(QStringLiteral("XDG_DATA_HOME"),
                               home.filePath(QStringLiteral("data")));
            environment.remove(QStringLiteral("PGPASSWORD"));
            environment.remove(QStringLiteral("PGPASSFILE"));
            for (const QString& variable : variables)
                environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
            cli.setProcessEnvironment(environment);
        };
    };
    const QStringList list{QStringLiteral("series"), QStringLiteral("list"),
                           QStringLiteral("--json")};
    // Without --store the command creates its default SQLite file under XDG_DATA_HOME.
    EXPECT_EQ(RunCli(list, inHome({})).Exit, 0);
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("data/Quorrin/production.sqlite"))));

    TPostgresServer server;
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    const QString url = server.Url();
    // From here on, the server asks for a password for the URL's user.
    ASSERT_TRUE(server.RequirePassword(QStringLiteral("s3cret"))) << server.Error().toStdString();
    const auto listOn = [&](const QString& store, const QStringList& variables = {}) {
        return RunCli(list + QStringList{QStringLiteral("--store"), store}, inHome(variables));
    };
    // No password anywhere: status 8 and one line.
    const TCliRun refused = listOn(url);
    EXPECT_EQ(refused.Exit, 8);
    EXPECT_EQ(refused.Err.count(u'\n'), 1) << refused.Err.toStdString();
    // The password inside the URL.
    EXPECT_EQ(listOn(QString(url).replace(QStringLiteral("//quorrin@"),
                                          QStringLiteral("//quorrin:s3cret@")))
                  .Exit,
              0);
    // The password from PGPASSWORD.
    EXPECT_EQ(listOn(url, {QStringLiteral("PGPASSWORD=s3cret")}).Exit, 0);
    QFile pgpass(home.filePath(QStringLiteral(".pgpass")));
    ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
    // A .pgpass line matching any host, port and database for user quorrin.
    pgpass.write("*:*:*:quorrin:s3cret\n");
    pgpass.close();
    // libpq ignores a .pgpass that group or others can read, so the file is made owner-only before
    // it is used.
    pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(listOn(url).Exit, 0);
}

// What the processes of a run on several links show to every user of the machine: the command
// lines of the children of a process.
QStringList ChildCommandLines(qint64 parent) {
    QStringList lines;
    // Every /proc entry is tried; entries that are not processes have no stat file and are
    // skipped.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The process name in stat is in parentheses and may contain spaces or ')', so fields are
        // taken after the last ')'. Field 0 is the state and field 1 the parent's pid.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1].toLongLong() != parent)
            continue;
        // cmdline separates arguments with NUL bytes; they become spaces so the line can be
        // searched.
        QByteArray cmdline = FileBytes(QStringLiteral("/proc/%1/cmdline").arg(pid));
        lines << QString::fromUtf8(cmdline.replace('\0', ' '));
    }
    return lines;
}

// Writes 4096 bytes as hex text to golden.txt in dir and returns its path. The file is closed when
// the QFile is destroyed on return, before any command reads it. EXPECT because the function
// returns a value.
QString WriteImage(const QTemporaryDir& dir) {
    QFile image(dir.filePath(QStringLiteral("golden.txt")));
    EXPECT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(4096, '\x3A').toHex());
    return image.fileName();
}

// Adds a series of year N and company A to any store, outside the fixture, and returns the run for
// its status.
TCliRun AddSeriesTo(const QString& store, const QString& name, int first, int last) {
    return RunCli({QStringLiteral("series"), QStringLiteral("add"), name,
                   QStringLiteral("--year=N"), QStringLiteral("--company=A"),
                   QStringLiteral("--first=%1").arg(first), QStringLiteral("--last=%1").arg(last),
                   QStringLiteral("--store"), store});
}

// Two plant PCs adding series of the same year and company at the same moment: the check for an
// overlapping range and the insert are one step, so one of them is refused. The test holds the
// series table against writes (reads pass) until both wait, so that without that step both
// would have checked before either inserts.
TEST(ProductionStores, SeriesAddedAtOnceOnAServerNeverOverlap) {
    TPostgresServer server;
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    const QString url = server.Url();
    // Creates the schema first, so the series table exists to be locked.
    ASSERT_EQ(
        RunCli({QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--store"), url})
            .Exit,
        0);
    QProcess holder;
    // An interactive psql session whose transaction keeps the lock until COMMIT is written to it.
    holder.start(QStringLiteral("psql"), server.PsqlArguments());
    ASSERT_TRUE(holder.waitForStarted());
    // SHARE mode lets reads through but blocks inserts. The SELECT prints "locked" once the lock
    // is held.
    holder.write("BEGIN;\nLOCK TABLE series IN SHARE MODE;\nSELECT 'locked';\n");
    QDeadlineTimer deadline(10s);
    QByteArray said;
    // Collects psql's output until it says locked or 10 s pass.
    while (!said.contains("locked") && !deadline.hasExpired() && holder.waitForReadyRead(100))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("locked")) << holder.readAllStandardError().toStdString();

    std::vector<std::unique_ptr<QProcess>> adds;
    // P covers 1 to 100 and Q 50 to 150, overlapping for the same year and company, so only one of
    // them may be added.
    for (const auto& [name, first, last] : {std::tuple{"P", 1, 100}, {"Q", 50, 150}}) {
        adds.push_back(std::make_unique<QProcess>());
        adds.back()->start(QStringLiteral(QUORRIN_CLI_PATH),
                           {QStringLiteral("series"), QStringLiteral("add"),
                            QString::fromLatin1(name), QStringLiteral("--year=N"),
                            QStringLiteral("--company=A"), QStringLiteral("--first=%1").arg(first),
                            QStringLiteral("--last=%1").arg(last), QStringLiteral("--store"), url});
    }
    // Counts sessions waiting on a lock, other than the one running this query. Both adds must be
    // waiting before the lock is released.
    const QString waiting = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND pid <> "
        "pg_backend_pid()");
    deadline.setRemainingTime(10s);
    while (server.Query(waiting) != QStringLiteral("2") && !deadline.hasExpired())
        QTest::qWait(20);
    EXPECT_EQ(server.Query(waiting), QStringLiteral("2")) << "both adds wait at the series";
    // COMMIT releases the lock; closing psql's input then lets it exit.
    holder.write("COMMIT;\n");
    holder.waitForBytesWritten(5000);
    holder.closeWriteChannel();
    std::multiset<int> exits;
    QString refusal;
    for (auto& add : adds) {
        ASSERT_TRUE(add->waitForFinished(30000));
        exits.insert(add->exitCode());
        if (add->exitCode() != 0)
            refusal = QString::fromUtf8(add->readAllStandardError());
    }
    holder.waitForFinished(5000);
    // One add succeeds and the other is refused with status 1, in either order.
    EXPECT_EQ(exits, (std::multiset<int>{0, 1}));
    EXPECT_TRUE(refusal.contains(QStringLiteral("hands out numbers of the same year and company")))
        << refusal.toStdString();
    // Only one series is in the store.
    EXPECT_EQ(JsonArray(RunCli({QStringLiteral("series"), QStringLiteral("list"),
                                QStringLiteral("--json"), QStringLiteral("--store"), url})
                            .Out)
                  .size(),
              1);
}

// The SQLite file deleted, or replaced by an older copy, while a run writes a controller's image:
// the run takes no number from a file that is no longer the store, says why, and never ends as
// if its record were kept.
TEST(ProductionStores, ASqliteFileDeletedOrReplacedUnderARunStopsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("production.sqlite"));
    const QString store = QStringLiteral("sqlite:") + path;
    const QString older = dir.filePath(QStringLiteral("older.sqlite"));
    // The older copy is taken after the series is added and before any number is used.
    ASSERT_EQ(AddSeriesTo(store, QStringLiteral("S"), 1, 9).Exit, 0);
    ASSERT_TRUE(QFile::copy(path, older));
    const QString image = WriteImage(dir);
    // Programs the image and then the suffix from series S on the given simulator.
    const auto program = [&](const TSimProcess& sim) {
        return QStringList{QStringLiteral("--serial"),         sim.PtyPath(),
                           QStringLiteral("--slave=1"),        QStringLiteral("program"),
                           QStringLiteral("--image"),          image,
                           QStringLiteral("--memory-model=1"), QStringLiteral("--series=S"),
                           QStringLiteral("--store"),          store};
    };
    {
        // A first unit takes number 1 into the store, so the copy now lags behind it.
        TSimProcess sim({QStringLiteral("--no-tcp")});
        ASSERT_TRUE(sim.Started());
        ASSERT_EQ(RunCli(program(sim)).Exit, 0)
            << "number 1, into the file that the copy is behind";
    }
    // The replace pass must come first: rename moves the older copy over the store, so the copy no
    // longer exists afterwards, and the delete pass then removes that file.
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replaced by the older copy" : "deleted");
        // A 5 ms answer delay keeps the image write going while the file is swapped.
        TSimProcess sim(
            {QStringLiteral("--no-tcp"), QStringLiteral("--delay-ms"), QStringLiteral("5")});
        ASSERT_TRUE(sim.Started());
        // Once the simulator has printed its first request, an image frame, the store file is
        // either replaced by rename, which puts a different file at the same path, or removed.
        const TCliRun run = RunCli(program(sim), nullptr, [&](QProcess&) {
            EXPECT_TRUE(sim.WaitForLine(QStringLiteral("request 1:")));
            if (replace)
                EXPECT_EQ(::rename(QFile::encodeName(older).constData(),
                                   QFile::encodeName(path).constData()),
                          0);
            else
                EXPECT_TRUE(QFile::remove(path));
        });
        // Status 9 and one line saying how the file went away.
        EXPECT_EQ(run.Exit, 9) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(replace ? QStringLiteral("replaced by another")
                                             : QStringLiteral("deleted or renamed")))
            << run.Err.toStdString();
        // The simulator's lines must not contain the text the test uses to spot a suffix frame.
        EXPECT_FALSE(sim.Lines().join(u'\n').contains(QStringLiteral("CFF1"))) << "no suffix frame";
    }
}

// A server that stops answering without closing anything (here: its processes stopped) while
// the links' runs are at their image step: every run, and the run on several links with them,
// ends within the bound with the store's status, also after a Ctrl-C, and the records are left
// unresolved. The test shortens the bound.
TEST(ProductionStores, AServerThatStopsAnsweringEndsTheRunsWithinTheBound) {
    TPostgresServer server;
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    const QString url = server.Url();
    ASSERT_EQ(AddSeriesTo(url, QStringLiteral("H"), 1, 9).Exit, 0);
    QTemporaryDir dir;
    const QString image = WriteImage(dir);
    std::vector<std::unique_ptr<TSimProcess>> sims;
    // 20 ms answer delays keep both runs at their image step when the server is paused.
    for (int s = 0; s < 2; ++s) {
        sims.push_back(std::make_unique<TSimProcess>(QStringList{
            QStringLiteral("--no-tcp"), QStringLiteral("--delay-ms"), QStringLiteral("20")}));
        ASSERT_TRUE(sims.back()->Started());
    }
    QElapsedTimer silent;
    // QUORRIN_STORE_DEADLINE_MS=2000 in the command's environment shortens the bound; the messages
    // below name it as 2 s.
    const TCliRun run = RunCli(
        {QStringLiteral("--serial"), sims[0]->PtyPath() + u',' + sims[1]->PtyPath(),
         QStringLiteral("--slave=1"), QStringLiteral("--json"), QStringLiteral("program"),
         QStringLiteral("--image"), image, QStringLiteral("--memory-model=1"),
         QStringLiteral("--series=H"), QStringLiteral("--store"), url},
        [](QProcess& cli) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QUORRIN_STORE_DEADLINE_MS"), QStringLiteral("2000"));
            cli.setProcessEnvironment(environment);
        },
        [&](QProcess& cli) {
            // Once both simulators have printed a first request, the server is paused, the clock
            // started and SIGINT sent. The hook then waits up to 20 s for the command to end, and
            // kills it with a failure if it does not.
            EXPECT_TRUE(sims[0]->WaitForLine(QStringLiteral("request 1:")));
            EXPECT_TRUE(sims[1]->WaitForLine(QStringLiteral("request 1:")));
            ASSERT_TRUE(server.Pause());
            silent.start();
            ::kill(pid_t(cli.processId()), SIGINT);
            QDeadlineTimer deadline(20s);
            while (cli.state() != QProcess::NotRunning && !deadline.hasExpired())
                QTest::qWait(10);
            if (cli.state() != QProcess::NotRunning) {
                ADD_FAILURE() << "the run still waits on the server";
                cli.kill();
            }
        });
    const qint64 waited = silent.elapsed();
    // The elapsed time is taken before the server is resumed, and the server must answer again for
    // the records to be read.
    server.Resume();
    EXPECT_EQ(run.Exit, 9) << run.Err.toStdString();
    // The command ended within 10 s of the pause, Ctrl-C included.
    EXPECT_LT(waited, 10000);
    const QJsonArray results = JsonArray(run.Out);
    ASSERT_EQ(results.size(), 2) << run.Out.toStdString();
    // Each link's result has status 9 and names the 2 s bound.
    for (const QJsonValue& result : results) {
        EXPECT_EQ(result.toObject().value(QStringLiteral("exit_status")).toInt(), 9);
        EXPECT_TRUE(result.toObject()
                        .value(QStringLiteral("result"))
                        .toString()
                        .contains(QStringLiteral("no answer from the server within 2 s")))
            << result.toObject().value(QStringLiteral("result")).toString().toStdString();
    }
    // Both units are listed unresolved once the server answers again.
    const TCliRun unresolved = RunCli({QStringLiteral("records"), QStringLiteral("--unresolved"),
                                       QStringLiteral("--json"), QStringLiteral("--store"), url});
    EXPECT_EQ(JsonArray(unresolved.Out).size(), 2) << unresolved.Err.toStdString();
}

// A store URL's password appears nowhere: not in a message, the JSON of one link or several, the
// log, nor on the command lines of the links' runs, which every user can read; the links' runs
// reach the store all the same.
TEST(ProductionStores, AStorePasswordIsShownNowhere) {
    TPostgresServer server;
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    const QString secret = QStringLiteral("Wh1spered");
    // The server trusts its socket: the password is not checked, but it is handed everywhere.
    const QString url = server.Url().replace(QStringLiteral("//quorrin@"),
                                             QStringLiteral("//quorrin:%1@").arg(secret));
    ASSERT_EQ(AddSeriesTo(url, QStringLiteral("W"), 1, 9).Exit, 0);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("line.csv"));
    std::vector<std::unique_ptr<TSimProcess>> sims;
    for (int s = 0; s < 2; ++s) {
        // 200 ms answer delays keep both links' runs alive while their command lines are read.
        sims.push_back(std::make_unique<TSimProcess>(QStringList{
            QStringLiteral("--no-tcp"), QStringLiteral("--delay-ms"), QStringLiteral("200")}));
        ASSERT_TRUE(sims.back()->Started());
    }
    // A program run over the given links with JSON output and the log; the store URL with its
    // password comes last.
    const auto program = [&](const QString& links) {
        return QStringList{QStringLiteral("--serial"),
                           links,
                           QStringLiteral("--slave=1"),
                           QStringLiteral("--json"),
                           QStringLiteral("--log"),
                           log,
                           QStringLiteral("program"),
                           QStringLiteral("--board-year=1"),
                           QStringLiteral("--series=W"),
                           QStringLiteral("--store"),
                           url};
    };
    const QString both = sims[0]->PtyPath() + u',' + sims[1]->PtyPath();
    QStringList children;
    QString own;
    // Once the first simulator has printed its first request, the command lines of the command's
    // children and of the command itself are read from /proc while they run.
    TCliRun run = RunCli(program(both), nullptr, [&](QProcess& cli) {
        EXPECT_TRUE(sims[0]->WaitForLine(QStringLiteral("request 1:")));
        children = ChildCommandLines(cli.processId());
        own = QString::fromUtf8(
            FileBytes(QStringLiteral("/proc/%1/cmdline").arg(cli.processId())).replace('\0', ' '));
    });
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    // One child per link.
    EXPECT_EQ(children.size(), 2);
    // The command was started with the password in its arguments, yet its own command line as read
    // from /proc must show --store without the password.
    EXPECT_FALSE(own.contains(secret)) << own.toStdString();
    EXPECT_TRUE(own.contains(QStringLiteral("--store"))) << own.toStdString();
    for (const QString& line : children) {
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        // The children get the URL with *** in the password's place, and the status 0 above shows
        // they reached the store with it.
        EXPECT_TRUE(line.contains(QStringLiteral("//quorrin:***@"))) << line.toStdString();
    }

    // The store gone: one link, and several.
    ASSERT_TRUE(server.Stop());
    for (const QString& links : {sims[0]->PtyPath(), both}) {
        run = RunCli(program(links));
        EXPECT_EQ(run.Exit, 8) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QStringLiteral("//quorrin:***@"))) << run.Err.toStdString();
        EXPECT_FALSE(run.Err.contains(secret)) << run.Err.toStdString();
        EXPECT_FALSE(run.Out.contains(secret)) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("***"))) << run.Out.toStdString();
    }
    // The log collects every run above, so it is checked once for the masked form and for the
    // absence of the password.
    const QByteArray logged = FileBytes(log);
    EXPECT_TRUE(logged.contains("***")) << logged.toStdString();
    EXPECT_FALSE(logged.contains(secret.toUtf8())) << logged.toStdString();
}

// libpq's connection parameters are passed on (TLS asked for and not available fails to
// connect), and one this program does not pass on is refused in one line before anything.
TEST(ProductionStores, ConnectionParametersArePassedOnOrRefused) {
    TPostgresServer server;
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    // The server's TCP address on loopback as a URL; empty when it cannot listen.
    const QString tcp = server.ListenOnLoopback();
    ASSERT_FALSE(tcp.isEmpty()) << server.Error().toStdString();
    const auto list = [](const QString& store) {
        return RunCli(
            {QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--store"), store});
    };
    // On failure, the message shows the error of a second, identical run.
    EXPECT_EQ(list(tcp).Exit, 0) << list(tcp).Err.toStdString();
    // Two parameters passed on to libpq, with TLS turned off: the connection succeeds.
    EXPECT_EQ(list(tcp + QStringLiteral("?sslmode=disable&application_name=line4")).Exit, 0);
    // Status 8 where the connection itself fails: TLS required of a server that offers none, or a
    // root certificate that does not exist. Status 1 where the program refuses the parameter
    // first: a misspelled name, one it does not pass on, or a value holding ';'. Says is what the
    // single error line must contain.
    const struct {
        QString Query;
        int Exit;
        QString Says;
    } cases[] = {
        {QStringLiteral("?sslmode=require"), 8, QStringLiteral("SSL")},
        {QStringLiteral("?application_name=x&sslmode=verify-full&sslrootcert=/none/root.crt"), 8,
         QStringLiteral("root.crt")},
        {QStringLiteral("?sslmod=require"), 1, QStringLiteral("'sslmod'")},
        {QStringLiteral("?keepalives=0"), 1, QStringLiteral("'keepalives'")},
        {QStringLiteral("?application_name=a;b"), 1, QStringLiteral("';'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Query.toStdString());
        const TCliRun run = list(tcp + c.Query);
        EXPECT_EQ(run.Exit, c.Exit);
        EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Says)) << run.Err.toStdString();
    }
}

// Names a person typed come back in the CSV the records are opened with in a spreadsheet: one
// that begins like a formula stays text.
TEST(ProductionStores, RecordsAsCsvHoldNoFormula) {
    QTemporaryDir dir;
    const QString store = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("p.sqlite"));
    // The series name itself begins with '='. Below, --series==N1 is --series= followed by that
    // name.
    ASSERT_EQ(AddSeriesTo(store, QStringLiteral("=N1"), 1, 9).Exit, 0);
    TSimProcess sim({QStringLiteral("--no-tcp")});
    ASSERT_TRUE(sim.Started());
    // Five units, one per station name, each beginning with a character a spreadsheet may take as
    // the start of a formula: @, +, -, a tab, =.
    for (const QString& station :
         {QStringLiteral("@SUM(A1)"), QStringLiteral("+1"), QStringLiteral("-1+2"),
          QStringLiteral("\tx"), QStringLiteral("=1,2")}) {
        const TCliRun run =
            RunCli({QStringLiteral("--serial"), sim.PtyPath(), QStringLiteral("--slave=1"),
                    QStringLiteral("program"), QStringLiteral("--series==N1"),
                    QStringLiteral("--station"), station, QStringLiteral("--store"), store});
        ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    }
    const TCliRun csv = RunCli(
        {QStringLiteral("records"), QStringLiteral("--csv"), QStringLiteral("--store"), store});
    ASSERT_EQ(csv.Exit, 0) << csv.Err.toStdString();
    // A header row and five records.
    const QStringList rows = csv.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 6);
    // The series cell is the name behind a leading quote. No cell may begin with = + - @ tab or
    // CR. The isEmpty test is needed because an empty cell's left(1) is empty, and contains() of
    // an empty string is true.
    for (const QString& row : rows.mid(1)) {
        const QStringList cells = row.split(u',');
        EXPECT_EQ(cells[1], QStringLiteral("'=N1")) << row.toStdString();
        for (const QString& cell : cells)
            EXPECT_FALSE(QStringLiteral("=+-@\t\r").contains(cell.left(1)) && !cell.isEmpty())
                << row.toStdString();
    }
    // Rows follow the runs' order: row 1 is the first station, @SUM(A1), behind a quote.
    EXPECT_TRUE(rows[1].contains(QStringLiteral(",'@SUM(A1),")));
    // The tab station also gets the quote, in front of its tab.
    EXPECT_TRUE(rows[4].contains(QStringLiteral(",'\tx,")));
    // A value holding a comma is quoted for CSV as well, with the leading quote inside the double
    // quotes.
    EXPECT_TRUE(rows[5].contains(QStringLiteral(",\"'=1,2\",")));
}

}  // namespace

namespace {

// Lower-case hex SHA-256, the form the job and record fields hold.
QString Sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Replaces any content. ASSERT is allowed because the function returns nothing. The file is closed
// when the QFile goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What a simulator started with --image saved of its memory window.
QByteArray SavedMemory(const QString& imageFile) {
    // The saved file is hex text, possibly ending in a newline that trimmed removes. A missing
    // file gives an empty array.
    QFile saved(imageFile);
    return saved.open(QIODevice::ReadOnly) ? QByteArray::fromHex(saved.readAll().trimmed())
                                           : QByteArray();
}

// A job of an engineer's folder: its image beside it, every kind of step.
QStringList JobSave(const QString& job, const QString& image) {
    // Elements 0 to 2 are "job", "save" and the job's path; element 3 is --slave=1. Tests use
    // mid(3) to get the same steps for a program run, or leave out element 3 alone to drop
    // --slave. --board-month= is given empty.
    return {QStringLiteral("job"),
            QStringLiteral("save"),
            job,
            QStringLiteral("--slave=1"),
            QStringLiteral("--image"),
            image,
            QStringLiteral("--memory-model=1"),
            QStringLiteral("--board-year=26"),
            QStringLiteral("--board-month="),
            QStringLiteral("--hour-model=1"),
            QStringLiteral("--total-hour=7"),
            QStringLiteral("--total-min=0"),
            QStringLiteral("--load-hour=0"),
            QStringLiteral("--load-min=0"),
            QStringLiteral("--series=J")};
}

}  // namespace

TEST_P(Production, AJobSavedOnOneStationRunsTheSameOnAnother) {
    // Numbers 100 to 199: the reference run takes 100, and the job's two units take 101 and 102.
    AddSeries(QStringLiteral("J"), 100, 199);
    // The engineer's folder holds the image and the job side by side.
    QDir(Dir.path()).mkpath(QStringLiteral("engineer"));
    const QByteArray picture(4096, '\x3A');
    const QString image = Dir.filePath(QStringLiteral("engineer/golden.hex"));
    WriteFile(image, picture.toHex());
    TCliRun run = Cli(JobSave(Dir.filePath(QStringLiteral("engineer/line4.quorrin-job")), image));
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();

    // The folder goes to another station whole: the job finds its image beside it.
    ASSERT_TRUE(QDir(Dir.path()).rename(QStringLiteral("engineer"), QStringLiteral("station2")));
    const QString job = Dir.filePath(QStringLiteral("station2/line4.quorrin-job"));
    run = Cli({QStringLiteral("job"), QStringLiteral("show"), job, QStringLiteral("--json")});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    // The image is kept relative to the job, and its hash is that of the hex text.
    EXPECT_EQ(shown.value(QStringLiteral("image")).toString(), QStringLiteral("golden.hex"));
    EXPECT_EQ(shown.value(QStringLiteral("image-sha256")).toString(), Sha256(picture.toHex()));
    // The empty --board-month is kept as null.
    EXPECT_TRUE(shown.value(QStringLiteral("board-month")).isNull());
    EXPECT_TRUE(shown.value(QStringLiteral("ready")).toBool());

    // The same steps given one by one, on a controller of its own: what the job must do.
    auto reference = Sim(QStringLiteral("r"),
                         {QStringLiteral("--image"), Dir.filePath(QStringLiteral("r.hex"))});
    // JobSave with an empty job path, minus its first three elements, gives the same steps from
    // --slave=1 on, and "program" is put in front.
    QStringList oneByOne =
        JobSave(QString(), Dir.filePath(QStringLiteral("station2/golden.hex"))).mid(3);
    oneByOne.prepend(QStringLiteral("program"));
    run = Cli(WithStore(QStringList{QStringLiteral("--serial"), reference->PtyPath()} + oneByOne));
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    reference->Stop(SIGTERM);
    // The reference controller's memory window, as saved when its simulator stopped.
    QByteArray expected = SavedMemory(Dir.filePath(QStringLiteral("r.hex")));
    // Its first 192 bytes are the image's.
    ASSERT_EQ(expected.left(192), picture.left(192));

    auto a = Sim(QStringLiteral("a"),
                 {QStringLiteral("--image"), Dir.filePath(QStringLiteral("a.hex"))});
    auto b = Sim(QStringLiteral("b"),
                 {QStringLiteral("--image"), Dir.filePath(QStringLiteral("b.hex"))});
    // Both controllers run the job in one command. No --slave or --series is given, since the job
    // fixes them.
    run = Cli(WithStore({QStringLiteral("--serial"), a->PtyPath() + u',' + b->PtyPath(),
                         QStringLiteral("program"), QStringLiteral("--job"), job,
                         QStringLiteral("--station=s2"), QStringLiteral("--json")}));
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    a->Stop(SIGTERM);
    b->Stop(SIGTERM);
    // Each unit names the job and the hash of the job file as it is now.
    for (const QJsonValue& unit : JsonArray(run.Out)) {
        EXPECT_EQ(unit.toObject().value(QStringLiteral("job")).toString(), QStringLiteral("line4"));
        EXPECT_EQ(unit.toObject().value(QStringLiteral("job_sha256")).toString(),
                  Sha256(FileBytes(job)));
    }
    // Each controller's memory must equal the reference's except for the two serial-number bytes.
    std::set<int> numbers;
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
        const int number = HeldSuffixNumber(Dir.filePath(name + QStringLiteral(".json")));
        numbers.insert(number);
        // The serial number's two bytes, at the window's offset 0xFF3, are each unit's own.
        expected[0xFF3] = char(number & 0xFF);
        expected[0xFF4] = char(number >> 8);
        EXPECT_EQ(SavedMemory(Dir.filePath(name + QStringLiteral(".hex"))), expected);
    }
    EXPECT_EQ(numbers, (std::set<int>{101, 102}));
    // Only the two job units name line4; the reference run has no job.
    const QJsonArray records = Records({QStringLiteral("--job=line4")});
    ASSERT_EQ(records.size(), 2);
    for (const QJsonValue& value : records) {
        const QJsonObject r = value.toObject();
        EXPECT_EQ(r.value(QStringLiteral("job_sha256")).toString(), Sha256(FileBytes(job)));
        EXPECT_EQ(r.value(QStringLiteral("image_sha256")).toString(), Sha256(picture.toHex()));
        // The job's empty board month stays empty in the record.
        EXPECT_EQ(r.value(QStringLiteral("board_values")).toString(),
                  QStringLiteral("year=26 month= number="));
        EXPECT_EQ(r.value(QStringLiteral("hour_values")).toString(),
                  QStringLiteral("model=1 total-hour=7 total-min=0 load-hour=0 load-min=0"));
        EXPECT_EQ(r.value(QStringLiteral("station")).toString(), QStringLiteral("s2"));
    }
    // A job name with no units gives no record.
    EXPECT_EQ(Records({QStringLiteral("--job=other")}).size(), 0);
    // An image outside the job's folder is named by its whole path.
    QDir(Dir.path()).mkpath(QStringLiteral("jobs"));
    const QString inJobs = Dir.filePath(QStringLiteral("jobs/line5.quorrin-job"));
    // Saved into jobs/ with its image in station2/, so the job keeps the image's full path.
    ASSERT_EQ(Cli(JobSave(inJobs, Dir.filePath(QStringLiteral("station2/golden.hex")))).Exit, 0);
    EXPECT_EQ(QJsonDocument::fromJson(FileBytes(inJobs))
                  .object()
                  .value(QStringLiteral("image"))
                  .toString(),
              Dir.filePath(QStringLiteral("station2/golden.hex")));
}

// A job that does not check, or a command line that would change what it fixes: one line,
// status 1, nothing sent, nothing stored, the series untouched.
TEST_P(Production, EveryRefusalOfAJobSendsNothingAndLeavesTheStoreAsItWas) {
    AddSeries(QStringLiteral("J"), 100, 199);
    const QString image = Dir.filePath(QStringLiteral("golden.hex"));
    const QByteArray picture(4096, '\x3A');
    WriteFile(image, picture.toHex());
    const QString job = Dir.filePath(QStringLiteral("line4.quorrin-job"));
    // A good job from which each broken one is derived.
    ASSERT_EQ(Cli(JobSave(job, image)).Exit, 0);
    const QJsonObject good = QJsonDocument::fromJson(FileBytes(job)).object();
    // Writes a copy of the good job with one change as <name>.quorrin-job in the fixture's folder
    // and returns its path.
    const auto variant = [&](const QString& name, const std::function<void(QJsonObject&)>& change) {
        QJsonObject json = good;
        change(json);
        const QString path = Dir.filePath(name + QStringLiteral(".quorrin-job"));
        WriteFile(path, QJsonDocument(json).toJson());
        return path;
    };
    // The variants break one rule each: an unknown entry, a board year of 300, slave 0, a newer
    // job format, a number written as text, an image that is not there, a name ending in a blank,
    // and a null series.
    const QString unknown =
        variant(QStringLiteral("unknown"), [](QJsonObject& j) { j.insert("colour", 1); });
    const QString badValue =
        variant(QStringLiteral("badvalue"), [](QJsonObject& j) { j.insert("board-year", 300); });
    const QString badSlave =
        variant(QStringLiteral("badslave"), [](QJsonObject& j) { j.insert("slave", 0); });
    const QString newer =
        variant(QStringLiteral("newer"), [](QJsonObject& j) { j.insert("quorrin-job", 2); });
    const QString text =
        variant(QStringLiteral("text"), [](QJsonObject& j) { j.insert("memory-model", "1"); });
    const QString missing = variant(QStringLiteral("missing"), [](QJsonObject& j) {
        j.insert("image", QStringLiteral("gone.hex"));
    });
    const QString blankName = variant(QStringLiteral("blankname"), [](QJsonObject& j) {
        j.insert("name", QStringLiteral("line4 "));
    });
    const QString nullSeries = variant(QStringLiteral("nullseries"),
                                       [](QJsonObject& j) { j.insert("series", QJsonValue()); });
    // Two entries of one name: a parser keeps the last, a reader of the file may see the first.
    const QString twice = Dir.filePath(QStringLiteral("twice.quorrin-job"));
    // Drops the saved job's first byte, the opening brace, and puts a "slave" entry in front of
    // the rest, so the file gives that entry twice.
    WriteFile(twice, QByteArray("{\"slave\": 5,") + FileBytes(job).mid(1));
    const QString otherImage = Dir.filePath(QStringLiteral("other.hex"));
    WriteFile(otherImage, QByteArray(4096, '\x11').toHex());
    const QString malformed = Dir.filePath(QStringLiteral("malformed.quorrin-job"));
    // Cut short by three bytes, the job is no longer valid JSON.
    WriteFile(malformed, FileBytes(job).chopped(3));
    // A copy of the job beside an image that differs in one hex digit, so the image no longer
    // matches the job's hash.
    const QString changed = Dir.filePath(QStringLiteral("changed/line4.quorrin-job"));
    QDir(Dir.path()).mkpath(QStringLiteral("changed"));
    QFile::copy(job, changed);
    QByteArray edited = picture.toHex();
    edited[100] = '4';
    WriteFile(Dir.filePath(QStringLiteral("changed/golden.hex")), edited);
    const QString ownImage = Dir.filePath(QStringLiteral("changed/own.quorrin-job"));
    // A job path that is a hard link to the image, so saving a job there would write over the
    // image.
    const QString hardLink = Dir.filePath(QStringLiteral("golden.quorrin-job"));
    ASSERT_EQ(::link(QFile::encodeName(image).constData(), QFile::encodeName(hardLink).constData()),
              0);
    const QString fifo = Dir.filePath(QStringLiteral("fifo.quorrin-job"));
    // A FIFO with a job's name; it must be refused as not a job file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    auto sim = Sim(QStringLiteral("a"));
    // Ends in --job, so each case appends the job path.
    const QStringList run{QStringLiteral("--serial"), sim->PtyPath(), QStringLiteral("program"),
                          QStringLiteral("--job")};
    // Each refused command line with the text its single error line must contain; every one must
    // end with status 1.
    const struct {
        QStringList Arguments;
        QString Says;
    } cases[] = {
        {run + QStringList{changed}, QStringLiteral("has changed since the job was saved")},
        {run + QStringList{missing}, QStringLiteral("gone.hex")},
        {run + QStringList{unknown}, QStringLiteral("unknown entry \"colour\"")},
        {run + QStringList{badValue}, QStringLiteral("board-year: 300 is not in 0..255")},
        {run + QStringList{badSlave}, QStringLiteral("slave: 0 is not in 1..247")},
        {run + QStringList{newer}, QStringLiteral("job format 2 is newer than this program's 1")},
        {run + QStringList{text}, QStringLiteral("memory-model: not a whole number")},
        {run + QStringList{malformed}, QStringLiteral("not a job file")},
        {run + QStringList{blankName}, QStringLiteral("begins or ends with a blank")},
        {run + QStringList{nullSeries}, QStringLiteral("series: not a text")},
        {run + QStringList{twice}, QStringLiteral("entry \"slave\" is given twice")},
        {JobSave(otherImage, image), QStringLiteral("is there and is not a job")},
        {JobSave(ownImage, image) + QStringList{QStringLiteral("--store"), Store},
         QStringLiteral("job takes no --store")},
        {JobSave(ownImage, image).mid(0, 3) + JobSave(ownImage, image).mid(4),
         QStringLiteral("job save needs --slave")},
        {{QStringLiteral("job"), QStringLiteral("show"), job, QStringLiteral("--slave=1")},
         QStringLiteral("job show takes no --slave")},
        {run + QStringList{fifo}, QStringLiteral("not a job file")},
        {JobSave(hardLink, image), QStringLiteral("is the image itself")},
        {run + QStringList{Dir.filePath(QStringLiteral("none.quorrin-job"))},
         QStringLiteral("none.quorrin-job")},
        {run + QStringList{job, QStringLiteral("--series=J")},
         QStringLiteral("--series: the job fixes what every unit gets")},
        {run + QStringList{job, QStringLiteral("--slave=2")},
         QStringLiteral("--slave: the job fixes what every unit gets")},
        // A job saved again after its caller checked it: the caller's hash no longer holds.
        {run + QStringList{job, QStringLiteral("--job-sha256"), QString(64, u'a')},
         QStringLiteral("has changed: its SHA-256 is ")},
        {run.mid(0, 3) + QStringList{QStringLiteral("--job-sha256"), QString(64, u'a')},
         QStringLiteral("--job-sha256 goes with --job")},
        {run + QStringList{job, QStringLiteral("--job-sha256"), QString(64, u'A')},
         QStringLiteral("is not a SHA-256 in lower-case hex")},
        {{QStringLiteral("job"), QStringLiteral("show"), changed},
         QStringLiteral("has changed since the job was saved")},
        {JobSave(ownImage, image) + QStringList{QStringLiteral("--serial"), sim->PtyPath()},
         QStringLiteral("job talks to no controller: no --serial")},
        {{QStringLiteral("job"), QStringLiteral("save"), ownImage, QStringLiteral("--slave=1"),
          QStringLiteral("--image"), image, QStringLiteral("--memory-model=1"),
          QStringLiteral("--name="), QStringLiteral("--series=J")},
         QStringLiteral("name: the name is empty")},
    };
    const QString seriesBefore =
        Cli(WithStore({QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--json")}))
            .Out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        // Job commands run as given, since they refuse --store; every other case gets the store.
        const TCliRun refused = Cli(
            c.Arguments.first() == QStringLiteral("job") ? c.Arguments : WithStore(c.Arguments));
        EXPECT_EQ(refused.Exit, 1);
        EXPECT_EQ(refused.Err.count(u'\n'), 1) << refused.Err.toStdString();
        EXPECT_TRUE(refused.Err.startsWith(QStringLiteral("quorrin-cli: ")));
        EXPECT_TRUE(refused.Err.contains(c.Says)) << refused.Err.toStdString();
    }
    // The refused saves created no file and wrote over neither image.
    EXPECT_FALSE(QFile::exists(ownImage));
    EXPECT_EQ(FileBytes(image), picture.toHex());
    EXPECT_EQ(FileBytes(otherImage), QByteArray(4096, '\x11').toHex());
    // No case sent a frame, stored a record or used a number.
    sim->WaitForLine(QStringLiteral("no such line"), 200ms);
    EXPECT_EQ(sim->CountLines(QStringLiteral("-- request")), 0);
    EXPECT_EQ(Records().size(), 0);
    EXPECT_EQ(
        Cli(WithStore({QStringLiteral("series"), QStringLiteral("list"), QStringLiteral("--json")}))
            .Out,
        seriesBefore);
}

// A store of the earlier schema is upgraded in place when it is opened: its records stay, new
// ones name their job.
TEST_P(Production, AStoreOfTheEarlierSchemaIsUpgradedInPlace) {
    AddSeries(QStringLiteral("J"), 100, 199);
    auto sim = Sim(QStringLiteral("a"));
    const QStringList link{QStringLiteral("--serial"), sim->PtyPath()};
    // One unit, number 100, recorded under the current schema.
    ASSERT_EQ(
        Cli(WithStore(link + QStringList{QStringLiteral("--slave=1"), QStringLiteral("program"),
                                         QStringLiteral("--series=J")}))
            .Exit,
        0);
    // Turns the store back to schema version 1 by dropping the two job columns.
    const QStringList downgrade{QStringLiteral("ALTER TABLE units DROP COLUMN job"),
                                QStringLiteral("ALTER TABLE units DROP COLUMN job_sha256"),
                                QStringLiteral("UPDATE quorrin_schema SET version = 1")};
    for (const QString& sql : downgrade) {
        if (Server)
            Server->Query(sql);
        else
            ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {Store.mid(7), sql}), 0);
    }
    const QString version = QStringLiteral("SELECT version FROM quorrin_schema");
    // Reads the schema version through the server or through sqlite3.
    const auto schema = [&] {
        if (Server)
            return Server->Query(version);
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {Store.mid(7), version});
        sqlite.waitForFinished();
        return QString::fromLatin1(sqlite.readAllStandardOutput().trimmed());
    };
    // A reader lists the earlier store as it is and leaves it so.
    ASSERT_EQ(Records().size(), 1);
    EXPECT_EQ(Records({QStringLiteral("--job=line4")}).size(), 0);
    EXPECT_EQ(schema(), QStringLiteral("1"));
    const QString image = Dir.filePath(QStringLiteral("golden.hex"));
    WriteFile(image, QByteArray(4096, '\x3A').toHex());
    const QString job = Dir.filePath(QStringLiteral("line4.quorrin-job"));
    ASSERT_EQ(Cli(JobSave(job, image)).Exit, 0);
    // The program run upgrades the store: the job columns come back and the version becomes 2.
    const TCliRun run =
        Cli(WithStore(link + QStringList{QStringLiteral("program"), QStringLiteral("--job"), job}));
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QJsonArray records = Records();
    ASSERT_EQ(records.size(), 2);
    // The earlier record keeps number 100 and has a null job.
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("number")).toInt(), 100);
    EXPECT_TRUE(records[0].toObject().value(QStringLiteral("job")).isNull());
    EXPECT_EQ(records[1].toObject().value(QStringLiteral("job")).toString(),
              QStringLiteral("line4"));
    EXPECT_EQ(schema(), QStringLiteral("2"));
}

// One run of several links where a unit is started while another runs: the image changed in
// between refuses the later unit before anything is sent, and the earlier one stands with the
// image it hashed.
TEST(ProductionJobs, AnImageChangedDuringARunRefusesTheNextUnitOnly) {
    QTemporaryDir dir;
    const QString store = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("p.sqlite"));
    ASSERT_EQ(RunCli({QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("J"),
                      QStringLiteral("--year=N"), QStringLiteral("--company=A"),
                      QStringLiteral("--first=1"), QStringLiteral("--last=9"),
                      QStringLiteral("--store"), store})
                  .Exit,
              0);
    const QByteArray picture(4096, '\x3A');
    const QString image = dir.filePath(QStringLiteral("golden.hex"));
    WriteFile(image, picture.toHex());
    const QString job = dir.filePath(QStringLiteral("line4.quorrin-job"));
    ASSERT_EQ(RunCli(JobSave(job, image)).Exit, 0);
    // Simulators that save their memory window to a.hex and b.hex when stopped, with a 5 ms answer
    // delay so the first unit takes a while.
    std::vector<std::unique_ptr<TSimProcess>> sims;
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
        sims.push_back(std::make_unique<TSimProcess>(QStringList{
            QStringLiteral("--no-tcp"), QStringLiteral("--delay-ms"), QStringLiteral("5"),
            QStringLiteral("--image"), dir.filePath(name + QStringLiteral(".hex"))}));
        ASSERT_TRUE(sims.back()->Started());
    }
    // Runs the job on one simulator's port, with JSON output and the store.
    const auto arguments = [&](const TSimProcess& sim) {
        return QStringList{QStringLiteral("--json"),
                           QStringLiteral("--serial"),
                           sim.PtyPath(),
                           QStringLiteral("program"),
                           QStringLiteral("--job"),
                           job,
                           QStringLiteral("--store"),
                           store};
    };
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Runs each link's command as a child process of this test and reports its progress and its
    // end.
    TLinkRuns runs;
    std::vector<TLinkProgress> seen;
    // Only the first link's progress is followed. On its write step's third report, while Ends()
    // has one entry, the image file is changed and a second link is started on simulator b. After
    // StartLink, Ends() holds two entries, as asserted below, so this fires only once.
    QObject::connect(&runs, &TLinkRuns::Progressed, [&](int link, const TLinkProgress& p) {
        if (link != 0)
            return;
        seen.push_back(p);
        if (p.What == QStringLiteral("write") && p.Done == 3 && runs.Ends().size() == 1) {
            QByteArray edited = picture.toHex();
            edited[0] = '4';
            WriteFile(image, edited);
            runs.StartLink(QStringLiteral(QUORRIN_CLI_PATH), QStringLiteral("b"),
                           arguments(*sims[1]), env);
        }
    });
    // Starts the first link, named a, on simulator a.
    runs.Start(QStringLiteral(QUORRIN_CLI_PATH), {QStringLiteral("a")}, {arguments(*sims[0])}, env);
    // Waits up to 60 s for both links' runs to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.Running(); }, 60000));
    ASSERT_EQ(runs.Ends().size(), 2u);
    // The first unit ends with the image it hashed, while the second is refused with status 1
    // because the image changed after the job was saved.
    EXPECT_EQ(runs.Ends()[0].Exit, 0) << runs.Ends()[0].Messages.join(u'\n').toStdString();
    EXPECT_EQ(runs.Ends()[1].Exit, 1);
    EXPECT_TRUE(runs.Ends()[1].Messages.join(u'\n').contains(
        QStringLiteral("has changed since the job was saved")));
    // The progress a window follows: the steps in their order, the blocks and the attempts.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().Step, QStringLiteral("image"));
    EXPECT_EQ(seen.back().Step, QStringLiteral("suffix"));
    EXPECT_GT(seen.back().Attempts, 60);

    for (auto& sim : sims)
        sim->Stop(SIGTERM);
    // Controller a got the original image.
    EXPECT_EQ(SavedMemory(dir.filePath(QStringLiteral("a.hex"))).left(192), picture.left(192));
    // Controller b got no request.
    EXPECT_EQ(sims[1]->CountLines(QStringLiteral("-- request")), 0);
    const TCliRun records = RunCli(
        {QStringLiteral("records"), QStringLiteral("--json"), QStringLiteral("--store"), store});
    const QJsonArray all = JsonArray(records.Out);
    // Only a's unit is recorded, with the hash of the image as it was before the change.
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].toObject().value(QStringLiteral("image_sha256")).toString(),
              Sha256(picture.toHex()));
}
