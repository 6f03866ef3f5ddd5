/*
 * Carries out the commands that talk to no controller: listing records, adding and listing series,
 * and saving or showing a job. RunStoreCommand opens the production store, writing only for series
 * add, and prints records or series as one compact JSON value, CSV or a text table. It turns the
 * store's exceptions into exit statuses, each with one prefixed line on stderr. RunJobCommand
 * saves or checks the plan's job, prints its fields the same way, and returns the usage status
 * when a value does not check. Results go to stdout, which each command flushes once after its
 * last line on success.
 */
#include "cli/CliStoreCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "cli/CliPlan.h"
#include "cli/CliTable.h"
#include "production/ProductionJob.h"
#include "production/ProductionStore.h"
#include "production/RunRecord.h"
#include "production/Runner.h"

namespace {

// No flush here: the commands flush stdout once, after everything they print.
void Out(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

// Any value that is not an array is written as an object, which is all the callers pass.
void OutJson(const QJsonValue& value) {
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    Out(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

void OutTable(const QList<QStringList>& rows) {
    for (const QString& line : TextTable(rows))
        Out(line);
}

// next is null once nothing remains, so a used-up series shows no number to give out.
QJsonObject SeriesJson(const TSeriesState& s) {
    return {{QStringLiteral("name"), s.Series.Name},
            {QStringLiteral("target"), s.Series.Target},
            {QStringLiteral("year"), s.Series.Year},
            {QStringLiteral("company"), s.Series.Company},
            {QStringLiteral("first"), s.Series.First},
            {QStringLiteral("last"), s.Series.Last},
            {QStringLiteral("next"), s.Remaining() > 0 ? QJsonValue(s.Next) : QJsonValue()},
            {QStringLiteral("used"), s.Used()},
            {QStringLiteral("remaining"), s.Remaining()}};
}

// The column names and RecordCells must keep the same count and order: RecordJson pairs them by
// index, and the CSV header stands over the CSV rows.
QStringList RecordColumns() {
    return {QStringLiteral("id"),           QStringLiteral("series"),
            QStringLiteral("number"),       QStringLiteral("suffix_outcome"),
            QStringLiteral("station"),      QStringLiteral("link"),
            QStringLiteral("slave"),        QStringLiteral("started"),
            QStringLiteral("ended"),        QStringLiteral("exit_status"),
            QStringLiteral("unresolved"),   QStringLiteral("steps"),
            QStringLiteral("image_file"),   QStringLiteral("image_model"),
            QStringLiteral("image_sha256"), QStringLiteral("hour_values"),
            QStringLiteral("board_values"), QStringLiteral("version"),
            QStringLiteral("job"),          QStringLiteral("job_sha256")};
}

// An absent number or exit status, and a negative image model, become empty cells; CSV shows these
// as empty fields and RecordJson turns them into null.
QStringList RecordCells(const TUnitRecord& r) {
    return {QString::number(r.Id),
            r.SeriesName,
            r.Number ? QString::number(*r.Number) : QString(),
            r.SuffixOutcome,
            r.Station,
            r.Link,
            QString::number(r.Slave),
            r.Started,
            r.Ended,
            r.ExitStatus ? QString::number(*r.ExitStatus) : QString(),
            r.Unresolved() ? QStringLiteral("yes") : QStringLiteral("no"),
            QString::fromUtf8(QJsonDocument(r.Steps).toJson(QJsonDocument::Compact)),
            r.ImageFile,
            r.ImageModel >= 0 ? QString::number(r.ImageModel) : QString(),
            r.ImageSha256,
            r.HourValues,
            r.BoardValues,
            r.Version,
            r.Job,
            r.JobSha256};
}

// Every column first goes in as its text, or null when that text is empty. The typed fields are
// then written again over it, so an exit status of 0 ends as the number 0 rather than "0", and
// steps as the JSON itself rather than its compact text.
QJsonObject RecordJson(const TUnitRecord& r) {
    const QStringList names = RecordColumns();
    const QStringList cells = RecordCells(r);
    QJsonObject object;
    for (qsizetype i = 0; i < names.size(); ++i)
        object.insert(names[i], cells[i].isEmpty() ? QJsonValue() : QJsonValue(cells[i]));
    object.insert(QStringLiteral("id"), r.Id);
    object.insert(QStringLiteral("number"), r.Number ? QJsonValue(*r.Number) : QJsonValue());
    object.insert(QStringLiteral("slave"), r.Slave);
    object.insert(QStringLiteral("exit_status"),
                  r.ExitStatus ? QJsonValue(*r.ExitStatus) : QJsonValue());
    object.insert(QStringLiteral("unresolved"), r.Unresolved());
    object.insert(QStringLiteral("steps"), r.Steps);
    object.insert(QStringLiteral("image_model"),
                  r.ImageModel >= 0 ? QJsonValue(r.ImageModel) : QJsonValue());
    return object;
}

// The three forms: JSON with every column, CSV with every column quoted by CsvField, or a table of
// eight columns where a blank shows as "-" and a record with no exit status as "unresolved".
void PrintRecords(const TPlan& plan, const QList<TUnitRecord>& records) {
    if (plan.Json) {
        QJsonArray array;
        for (const TUnitRecord& r : records)
            array.append(RecordJson(r));
        OutJson(array);
        return;
    }
    // The CSV header is written even when no record matches.
    if (plan.Csv) {
        QStringList header;
        for (const QString& name : RecordColumns())
            header << CsvField(name);
        Out(header.join(u','));
        for (const TUnitRecord& r : records) {
            QStringList row;
            for (const QString& cell : RecordCells(r))
                row << CsvField(cell);
            Out(row.join(u','));
        }
        return;
    }
    QList<QStringList> rows{{QStringLiteral("id"), QStringLiteral("started"),
                             QStringLiteral("station"), QStringLiteral("link"),
                             QStringLiteral("series"), QStringLiteral("number"),
                             QStringLiteral("suffix"), QStringLiteral("status")}};
    for (const TUnitRecord& r : records)
        rows << QStringList{
            QString::number(r.Id),
            r.Started,
            r.Station,
            r.Link,
            r.SeriesName.isEmpty() ? QStringLiteral("-") : r.SeriesName,
            r.Number ? QString::number(*r.Number) : QStringLiteral("-"),
            r.SuffixOutcome.isEmpty() ? QStringLiteral("-") : r.SuffixOutcome,
            r.ExitStatus ? QString::number(*r.ExitStatus) : QStringLiteral("unresolved")};
    OutTable(rows);
}

}  // namespace

// Any store failure ends the command with a line on stderr; a listing that is partly printed stays
// as it is.
int RunStoreCommand(const TPlan& plan) {
    try {
        // Only series add writes: a listing leaves a store of an earlier schema as it is.
        const std::unique_ptr<TProductionStore> store = TProductionStore::Open(
            plan.StoreUrl,
            plan.Subcommand == QStringLiteral("add") ? TStoreUse::Write : TStoreUse::Read);
        if (plan.Command == QStringLiteral("records")) {
            PrintRecords(plan, store->Records(plan.Filter));
        } else if (plan.Subcommand == QStringLiteral("add")) {
            store->AddSeries(plan.NewSeries);
            // The series is read back after adding, so what is printed (remaining count, next
            // number) is the store's own state and not the values asked for.
            const TSeriesState added = store->Series(plan.NewSeries.Name);
            if (plan.Json)
                OutJson(SeriesJson(added));
            else
                Out(QStringLiteral("series %1 added: %2 numbers from %3")
                        .arg(added.Series.Name)
                        .arg(added.Remaining())
                        .arg(added.Series.First));
        } else {
            // Reached for series list, the only other subcommand left once records and add are
            // taken.
            const QList<TSeriesState> all = store->ListSeries();
            if (plan.Json) {
                QJsonArray array;
                for (const TSeriesState& s : all)
                    array.append(SeriesJson(s));
                OutJson(array);
            } else {
                QList<QStringList> rows{
                    {QStringLiteral("name"), QStringLiteral("target"), QStringLiteral("year"),
                     QStringLiteral("company"), QStringLiteral("first"), QStringLiteral("last"),
                     QStringLiteral("next"), QStringLiteral("used"), QStringLiteral("remaining")}};
                for (const TSeriesState& s : all)
                    rows << QStringList{
                        s.Series.Name,
                        QString::number(s.Series.Target),
                        s.Series.Year,
                        s.Series.Company,
                        QString::number(s.Series.First),
                        QString::number(s.Series.Last),
                        s.Remaining() > 0 ? QString::number(s.Next) : QStringLiteral("-"),
                        QString::number(s.Used()),
                        QString::number(s.Remaining())};
                OutTable(rows);
            }
        }
    } catch (const EStoreRefused& e) {
        // A name already there is a bad value; an unknown series is the store's answer.
        const bool badValue = plan.Command == QStringLiteral("series");
        std::fputs(("quorrin-cli: " + e.Message() + u'\n').toUtf8().constData(), stderr);
        // A refusal during series add or list is a usage error; during records it is a store
        // error.
        return badValue ? kRunUsage : kRunStore;
    } catch (const EStore& e) {
        std::fputs(("quorrin-cli: " + e.Message() + u'\n').toUtf8().constData(), stderr);
        return kRunStore;
    }
    std::fflush(stdout);
    return kRunDone;
}

int RunJobCommand(const TPlan& plan) {
    // Works on a copy, since the plan is const; its file and hash are printed after save or the
    // check.
    TJob job = plan.Job;
    QString problem;
    // Save stops at the first bad value with the usage status and prints nothing on stdout. Show
    // keeps the problem, still prints the job, and reports the problem afterwards.
    if (plan.Subcommand == QStringLiteral("save")) {
        try {
            SaveJob(job);
        } catch (const EBadValue& e) {
            std::fputs(("quorrin-cli: " + e.Message() + u'\n').toUtf8().constData(), stderr);
            return kRunUsage;
        }
    } else {
        // What a program run of the job would find: the image as it was saved, every value good.
        try {
            JobSteps(job);
        } catch (const EBadValue& e) {
            problem = e.Message();
        }
    }
    QJsonObject json = job.Json();
    if (plan.Json) {
        json.insert(QStringLiteral("job_file"), job.File);
        json.insert(QStringLiteral("job_sha256"), job.Sha256);
        // ready is false exactly when the check found a bad value; after a successful save it is
        // always true.
        json.insert(QStringLiteral("ready"), problem.isEmpty());
        OutJson(json);
    } else {
        QList<QStringList> rows{{QStringLiteral("job_file"), job.File},
                                {QStringLiteral("job_sha256"), job.Sha256}};
        // Each field of the job's JSON becomes a row: a string as it is, null as "(empty)", and
        // any other value through toInteger.
        for (auto it = json.begin(); it != json.end(); ++it)
            rows << QStringList{it.key(), it.value().isString() ? it.value().toString()
                                          : it.value().isNull()
                                              ? QStringLiteral("(empty)")
                                              : QString::number(it.value().toInteger())};
        // The saved line comes before the table, so a reader sees the outcome first.
        if (plan.Subcommand == QStringLiteral("save"))
            Out(QStringLiteral("job %1 saved").arg(job.File));
        OutTable(rows);
    }
    // Flushed before the problem is written to stderr, so the printed job appears ahead of the
    // message on a shared terminal.
    std::fflush(stdout);
    // A job that shows but would not run still returns the usage status, which lets a script stop
    // before using it.
    if (!problem.isEmpty()) {
        std::fputs(("quorrin-cli: " + problem + u'\n').toUtf8().constData(), stderr);
        return kRunUsage;
    }
    return kRunDone;
}
