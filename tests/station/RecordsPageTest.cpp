/*
 * Tests the records page, which reads production records from a store through the command-line
 * program, shows them in a table by filter and exports them as CSV. SetUpTestSuite fills one
 * SQLite store once for the whole suite by running the command line: a series, a job file,
 * programming runs against a simulated controller over a pseudo-terminal, and one run against a
 * silent terminal. Next waits for the page's RecordsShown signal and a finished read, then
 * collects the rows. Exported drives the export button through a file dialog and waits for
 * ExportEnded. Tests compare shown rows and exports with what records --csv writes for the same
 * filters.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>

#include "SimProcess.h"
#include "station/RecordsPage.h"
#include "station/StationModel.h"
#include "support/DialogAnswerer.h"
#include "support/RawPty.h"

namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page as its reader sees it: one line per record, "station status job".
struct TShown {
    // Columns 2, 7 and 8 of each row, joined by one space, in table order.
    QStringList Rows;
    // Column 0 of each row, used to count rows against the CSV lines.
    QStringList Ids;
};

class RecordsPage : public ::testing::Test {
protected:
    // A store that quorrin-cli filled: job line4 on this station twice and on another station
    // once, a run of no job, and a run whose controller never answered.
    static void SetUpTestSuite() {
        // Created once per suite, not per test, so every test reads the same store;
        // TearDownTestSuite deletes it.
        Dir = new QTemporaryDir;
        Store = QStringLiteral("sqlite:") + Dir->filePath(QStringLiteral("production.sqlite"));
        JobFile = Dir->filePath(QStringLiteral("line4.quorrin-job"));
        const QStringList store{QStringLiteral("--store"), Store};
        Cli({QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("S"),
             QStringLiteral("--year=N"), QStringLiteral("--company=A"), QStringLiteral("--first=1"),
             QStringLiteral("--last=50")},
            store, 0);
        // job save is given no store, so the empty list adds nothing.
        Cli({QStringLiteral("job"), QStringLiteral("save"), JobFile, QStringLiteral("--name=line4"),
             QStringLiteral("--slave=1"), QStringLiteral("--series=S")},
            {}, 0);
        TSimProcess sim({QStringLiteral("--no-tcp"), QStringLiteral("--state-file"),
                         Dir->filePath(QStringLiteral("sim.json"))});
        ASSERT_TRUE(sim.Started()) << sim.ErrorOutput().toStdString();
        const QStringList link{QStringLiteral("--serial"), sim.PtyPath()};
        const QStringList job{QStringLiteral("program"), QStringLiteral("--job"), JobFile};
        // Two runs of the job on line4 and one on line9, so the station filter has something to
        // leave out.
        Cli(link + job + QStringList{QStringLiteral("--station=line4")}, store, 0);
        Cli(link + job + QStringList{QStringLiteral("--station=line9")}, store, 0);
        // A run with slave and series given directly and no job file, the record the job filter
        // leaves out.
        Cli(link + QStringList{QStringLiteral("--slave=1"), QStringLiteral("program"),
                               QStringLiteral("--series=S"), QStringLiteral("--station=line4")},
            store, 0);
        Cli(link + job + QStringList{QStringLiteral("--station=line4")}, store, 0);
        RawPty silent;
        // Nothing answers on this terminal; with no retries the run must end with exit code 3,
        // giving the unresolved record.
        Cli({QStringLiteral("--serial"), silent.Path(), QStringLiteral("--timeout=20"),
             QStringLiteral("--retries=0"), QStringLiteral("program"), QStringLiteral("--job"),
             JobFile, QStringLiteral("--station=line4")},
            store, 3);
    }
    static void TearDownTestSuite() { delete Dir; }
    static void Cli(const QStringList& arguments, const QStringList& more, int exit) {
        // The second list is appended after the first, so the store options follow the command and
        // its own options.
        const TCliRun run = RunCli(arguments + more);
        ASSERT_EQ(run.Exit, exit) << run.Err.toStdString();
    }

    // Waits for the page's next read to be shown.
    TShown Next(TRecordsPage& page, int& shown) {
        const int before = shown;
        // The count must pass its value at this call and the page must have finished reading, so a
        // signal from an earlier read is not taken for this one.
        EXPECT_TRUE(WaitUntil([&] { return shown > before && !page.Reading(); }));
        TShown result;
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("records"));
        for (int row = 0; row < table->rowCount(); ++row) {
            result.Ids << table->item(row, 0)->text();
            result.Rows << QStringList{table->item(row, 2)->text(), table->item(row, 7)->text(),
                                       table->item(row, 8)->text()}
                               .join(u' ');
        }
        return result;
    }
    // What quorrin-cli records --csv writes for these options.
    static QByteArray CsvOf(const QStringList& options) {
        // --job=line4 and the store are always added, so options only vary the other filters.
        const TCliRun run =
            RunCli(QStringList{QStringLiteral("records"), QStringLiteral("--csv"),
                               QStringLiteral("--store"), Store, QStringLiteral("--job=line4")} +
                   options);
        EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
        return run.Out.toUtf8();
    }
    // The CSV that the page's export button writes, through its file dialog.
    QByteArray Exported(TRecordsPage& page, const QString& name) {
        const QString file = Dir->filePath(name);
        bool ended = false;
        bool written = false;
        // The lambda captures these locals by reference, so it is disconnected before they go out
        // of scope and a later ExportEnded cannot touch them.
        const auto connection = QObject::connect(&page, &TRecordsPage::ExportEnded, [&](bool ok) {
            ended = true;
            written = ok;
        });
        DialogAnswerer answerer;
        answerer.AnswerFileDialog(file);
        page.findChild<QPushButton*>(QStringLiteral("export"))->click();
        EXPECT_TRUE(WaitUntil([&] { return ended; }, std::chrono::seconds(20)));
        QObject::disconnect(connection);
        // On a failed export the page's error label text is printed.
        EXPECT_TRUE(written)
            << page.findChild<QLabel*>(QStringLiteral("error"))->text().toStdString();
        // A file that was not written reads as empty and fails the comparison.
        return FileBytes(file);
    }

    // Static members are shared by every test of the suite and filled in SetUpTestSuite.
    static inline QTemporaryDir* Dir = nullptr;
    static inline QString Store;
    static inline QString JobFile;
};

TEST_F(RecordsPage, ShowsThisJobsRecordsByFilterAndExportsWhatRecordsCsvWrites) {
    TRecordsPage page(QStringLiteral(QUORRIN_CLI_PATH), Store, QStringLiteral("line4"),
                      QStringLiteral("line4"));
    int shown = 0;
    QObject::connect(&page, &TRecordsPage::RecordsShown, [&] { ++shown; });
    page.show();
    auto* table = page.findChild<QTableWidget*>(QStringLiteral("records"));
    // The table cannot be edited, so shown records are never changed in place.
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Today on this station: neither the other station's unit nor the unit of no job.
    TShown today = Next(page, shown);
    // The two good line4 runs and the silent one; the line9 run and the run of no job are left
    // out.
    EXPECT_EQ(today.Rows,
              (QStringList{QStringLiteral("line4 0 line4"), QStringLiteral("line4 0 line4"),
                           QStringLiteral("line4 3, unresolved line4")}));
    // The default filter is records since the start of today.
    const QString since = StartOfToday(QDateTime::currentDateTime());
    const QByteArray todayCsv =
        CsvOf({QStringLiteral("--station=line4"), QStringLiteral("--since"), since});
    EXPECT_EQ(Exported(page, QStringLiteral("today.csv")), todayCsv);
    // The CSV holds one header line plus one line per shown row, here 1 + 3 = 4 newlines.
    EXPECT_EQ(todayCsv.count('\n'), 1 + today.Ids.size());

    page.findChild<QCheckBox*>(QStringLiteral("unresolved"))->setChecked(true);
    // Only the run whose controller never answered is left.
    EXPECT_EQ(Next(page, shown).Rows, QStringList{QStringLiteral("line4 3, unresolved line4")});

    // The series of the job, every station; still unresolved only, then all of them.
    page.findChild<QLineEdit*>(QStringLiteral("series"))->setText(QStringLiteral("S"));
    // By series every station counts, yet the unresolved box still applies.
    page.findChild<QRadioButton*>(QStringLiteral("bySeries"))->setChecked(true);
    const TShown unresolved = Next(page, shown);
    EXPECT_EQ(unresolved.Rows, QStringList{QStringLiteral("line4 3, unresolved line4")});
    EXPECT_EQ(Exported(page, QStringLiteral("unresolved.csv")),
              CsvOf({QStringLiteral("--series=S"), QStringLiteral("--unresolved")}));
    page.findChild<QCheckBox*>(QStringLiteral("unresolved"))->setChecked(false);
    const TShown series = Next(page, shown);
    // Four rows: the three line4 runs and the line9 run; the no-job run stays out because the job
    // filter still holds.
    EXPECT_EQ(series.Rows.size(), 4);
    EXPECT_TRUE(series.Rows.contains(QStringLiteral("line9 0 line4")));
    EXPECT_EQ(Exported(page, QStringLiteral("series.csv")), CsvOf({QStringLiteral("--series=S")}));
}

TEST_F(RecordsPage, AStoreThatCannotBeReadShowsAnErrorLineAndNothingIsExported) {
    const QString notStore = Dir->filePath(QStringLiteral("not-a-store.sqlite"));
    QFile file(notStore);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Bytes that are not an SQLite database, so opening it as a store fails.
    file.write(QByteArray(4096, 'x'));
    file.close();
    // The store is not one, and then quorrin-cli cannot even be started.
    for (const QString& cli :
         {QStringLiteral(QUORRIN_CLI_PATH), Dir->filePath(QStringLiteral("no-such-cli"))}) {
        TRecordsPage page(cli, QStringLiteral("sqlite:") + notStore, QStringLiteral("line4"),
                          QStringLiteral("line4"));
        int shown = 0;
        QObject::connect(&page, &TRecordsPage::RecordsShown, [&] { ++shown; });
        page.show();
        // The read still ends with a RecordsShown signal, showing no rows.
        EXPECT_TRUE(Next(page, shown).Rows.isEmpty());
        auto* error = page.findChild<QLabel*>(QStringLiteral("error"));
        EXPECT_TRUE(error->isVisible());
        // The error line names the store path even when the program never started.
        EXPECT_TRUE(error->text().contains(notStore)) << error->text().toStdString();

        const QString out = Dir->filePath(QStringLiteral("out.csv"));
        bool ended = false;
        // Starts true, so the check below proves that ExportEnded reported false.
        bool written = true;
        QObject::connect(&page, &TRecordsPage::ExportEnded, [&](bool ok) {
            ended = true;
            written = ok;
        });
        // ExportTo takes the path directly, with no file dialog.
        page.ExportTo(out);
        EXPECT_TRUE(WaitUntil([&] { return ended; }, std::chrono::seconds(20)))
            << cli.toStdString();
        EXPECT_FALSE(written);
        EXPECT_TRUE(error->isVisible());
        // A failed export creates no file at the chosen path.
        EXPECT_FALSE(QFile::exists(out));
    }
}

}  // namespace
