/*
 * MakePlan turns parsed arguments into a TPlan and throws ECliUsage at the first contradiction or
 * bad value, so nothing is opened or sent for a wrong command line. It first fills the fields
 * every command shares, then branches. Job commands need no controller; series and records use
 * only the store and refuse the link options; every other command reads the settings, chooses its
 * links and slave ID, and builds the request, image or program steps it needs. Settings are read
 * before the links and the slave ID because both can fall back to them, and a job is read before
 * the slave ID because the job fixes it.
 */
#include "cli/CliPlan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <array>
#include <optional>

#include "app/Errors.h"
#include "app/NumConv.h"
#include "app/Settings.h"
#include "cli/CliArgs.h"
#include "operations/MemoryCopyPlan.h"
#include "operations/SuffixFrames.h"
#include "production/ProductionJob.h"
#include "protocol/Frames.h"

namespace {

// --serial and --lan take a comma-separated list: one controller on each link.
QStringList LinkList(const TCliArgs& args, const QString& option) {
    // Splitting always gives at least one item. An empty item is refused only among several
    // ("a,,b"); a single empty value passes through to the caller's check. Duplicates are found by
    // exact text: "a,a" is refused.
    const QStringList items = args.Value(option).split(u',');
    for (const QString& item : items) {
        if (items.size() > 1 && item.isEmpty())
            throw ECliUsage(
                QStringLiteral("--%1: an empty item in '%2'").arg(option, args.Value(option)));
        if (items.count(item) > 1)
            throw ECliUsage(QStringLiteral("--%1: %2 is named twice").arg(option, item));
    }
    return items;
}

std::vector<TLinkChoice> ChooseLinks(const TCliArgs& args,
                                     const std::optional<TTolma1Table>& settings) {
    TLinkChoice link;
    if (args.Has(QStringLiteral("serial")) && args.Has(QStringLiteral("lan")))
        throw ECliUsage(QStringLiteral("--serial and --lan exclude each other"));
    // A LAN link takes nothing from the settings file.
    if (args.Has(QStringLiteral("lan"))) {
        if (args.Has(QStringLiteral("baud")) || args.Has(QStringLiteral("parity")))
            throw ECliUsage(QStringLiteral("--baud and --parity belong to a serial link"));
        std::vector<TLinkChoice> links;
        const QStringList items = LinkList(args, QStringLiteral("lan"));
        for (const QString& item : items)
            links.push_back(LanChoiceOf(QStringLiteral("--lan"), item));
        if (links.size() > 1)
            RefuseOneLinkTwice(links, items, QStringLiteral("--lan"));
        return links;
    }
    QStringList ports;
    if (args.Has(QStringLiteral("serial"))) {
        ports = LinkList(args, QStringLiteral("serial"));
        // Only the first port is checked here; the others are added after --baud and --parity, so
        // that every link takes the same ones.
        link.Port = SerialPortName(QStringLiteral("--serial"), ports.first());
    } else if (settings && !settings->PORT.isEmpty()) {
        // The settings' PORT is appended to "COM", so "3" gives "COM3". The baud and parity rows
        // are clamped to 0..2, so a row out of range takes the nearest end.
        link.Port = QStringLiteral("COM") + settings->PORT;
        link.Baud = kBaudRates.at(size_t(qBound(0, SettingRow(settings->Baudrate), 2)));
        const TParityBits rows[] = {TParityBits::None, TParityBits::Even, TParityBits::Odd};
        link.Parity = rows[qBound(0, SettingRow(settings->Parity), 2)];
    } else {
        throw ECliUsage(
            QStringLiteral("no link: give --serial or --lan, or a settings file with a PORT"));
    }
    // Command-line options override what the settings file gave.
    if (args.Has(QStringLiteral("baud"))) {
        link.Baud = CheckedBaud(QStringLiteral("--baud"), args.Value(QStringLiteral("baud")));
    }
    if (args.Has(QStringLiteral("parity")))
        link.Parity = ParityNamed(QStringLiteral("--parity"), args.Value(QStringLiteral("parity")));
    std::vector<TLinkChoice> links{link};
    // Each further port copies the first link and changes only its port.
    for (qsizetype i = 1; i < ports.size(); ++i) {
        links.push_back(link);
        links.back().Port = SerialPortName(QStringLiteral("--serial"), ports[i]);
    }
    if (links.size() > 1)
        RefuseOneLinkTwice(links, ports, QStringLiteral("--serial"));
    return links;
}

// The settings file: the one --settings names, which must be a readable file whether or not the
// command needs it, or the window's own when the link or the slave ID comes from it.
std::optional<TTolma1Table> ReadSettings(const TCliArgs& args) {
    // An explicit --settings is read even when no value from it is used.
    if (args.Has(QStringLiteral("settings"))) {
        const QString path = args.Value(QStringLiteral("settings"));
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable())
            throw ECliUsage(QStringLiteral("--settings: %1 is not a readable file").arg(path));
        return ReadTolmaFile(path);
    }
    // The default file is needed when no link is given or when no slave ID is given.
    const bool needed = (!args.Has(QStringLiteral("serial")) && !args.Has(QStringLiteral("lan"))) ||
                        !args.Has(QStringLiteral("slave"));
    const QString path =
        SettingsFileLocation(QCoreApplication::applicationDirPath(), UserSettingsDir());
    // A missing default file is no error here; the caller throws later if it needed a value from
    // it.
    if (!needed || !QFileInfo(path).isFile())
        return std::nullopt;
    return ReadTolmaFile(path);
}

quint8 ChooseSlave(const TCliArgs& args, const std::optional<TTolma1Table>& settings) {
    if (args.Has(QStringLiteral("slave")))
        return quint8(
            CliNumber(QStringLiteral("slave"), args.Value(QStringLiteral("slave")), 1, 247));
    if (!settings || settings->ID.isEmpty())
        throw ECliUsage(QStringLiteral("no slave ID: give --slave or a settings file with an ID"));
    // The window's own conversion of its ID box, so that both address the same controller; 0 is
    // the broadcast address, which every controller on the line obeys.
    qint64 id = 0;
    if (!TryStrToInteger(settings->ID, 1, 247, id))
        throw ECliUsage(QStringLiteral("the settings file's ID '%1' is not a slave ID in 1..247")
                            .arg(settings->ID));
    return quint8(id);
}

void PlanSuffix(const TCliArgs& args, TPlan& plan) {
    // Row 0 when --target is not given.
    const int row = args.Has(QStringLiteral("target"))
                        ? CliRow(QStringLiteral("target"), args.Value(QStringLiteral("target")),
                                 SuffixModelNames())
                        : 0;
    const auto character = [&](const QString& name) {
        const QString text = args.Value(name);
        // An option that is absent or empty gives an empty string, which BuildSuffixRequest
        // receives as it is.
        return text.isEmpty() ? QString() : CliCharacter(name, text);
    };
    const QString year = character(QStringLiteral("year"));
    const QString company = character(QStringLiteral("company"));
    const QString number =
        args.Value(QStringLiteral("number")).isEmpty()
            ? QString()
            : QString::number(CliNumber(QStringLiteral("number"),
                                        args.Value(QStringLiteral("number")), 0, 0xFFFF));
    plan.Request = BuildSuffixRequest(plan.Slave, row, year, company, number);
    // For example "target=0 year=A company=B number=12", with empty fields left blank after their
    // "=".
    plan.Values = QStringLiteral("target=%1 year=%2 company=%3 number=%4")
                      .arg(row)
                      .arg(year, company, number);
}

void PlanMemory(const TCliArgs& args, TPlan& plan) {
    const QString& command = plan.Command;
    if (!args.Has(QStringLiteral("memory-model")))
        throw ECliUsage(QStringLiteral("%1 needs --memory-model").arg(command));
    // The model's name is turned into its row in MemoryModelNames, which selects the read and
    // write plans.
    plan.MemoryRow = CliRow(QStringLiteral("memory-model"),
                            args.Value(QStringLiteral("memory-model")), MemoryModelNames());
    if (command == QStringLiteral("read")) {
        plan.File = args.Value(QStringLiteral("output"));
        if (plan.File.isEmpty())
            throw ECliUsage(QStringLiteral("read needs -o FILE"));
        // The file is written beside the target and renamed over it: the folder must take a new
        // file, and a target that is there must be a regular file (a FIFO would hang, a device
        // would be replaced).
        const QFileInfo target(plan.File);
        if (target.exists() && !target.isFile())
            throw ECliUsage(QStringLiteral("-o: %1 is not a regular file").arg(plan.File));
        // The folder must take the new file, and a target that exists must be writable as well.
        if (!QFileInfo(target.absolutePath()).isWritable() ||
            (target.exists() && !target.isWritable()))
            throw ECliUsage(QStringLiteral("-o: %1 cannot be written").arg(plan.File));
    } else {
        // Write and verify both take the image from the positional file, loaded for the model's
        // row.
        plan.File = args.File;
        plan.Image = LoadImageToWrite(plan.File, plan.MemoryRow);
    }
    plan.Values =
        QStringLiteral("memory-model=%1 file=%2").arg(QString::number(plan.MemoryRow), plan.File);
}

void PlanSeries(const TCliArgs& args, TPlan& plan) {
    plan.Subcommand = args.Subcommand;
    const QStringList addOptions{QStringLiteral("target"), QStringLiteral("year"),
                                 QStringLiteral("company"), QStringLiteral("first"),
                                 QStringLiteral("last")};
    // A list refuses every option that only an add uses.
    if (plan.Subcommand == QStringLiteral("list")) {
        for (const QString& name : addOptions) {
            if (args.Has(name))
                throw ECliUsage(QStringLiteral("series list takes no --%1").arg(name));
        }
        return;
    }
    // Every add option but --target is required.
    for (const QString& name : addOptions) {
        if (name != QStringLiteral("target") && !args.Has(name))
            throw ECliUsage(QStringLiteral("series add needs --%1").arg(name));
    }
    TSeries& series = plan.NewSeries;
    series.Name = args.Name;
    series.Target = args.Has(QStringLiteral("target"))
                        ? CliRow(QStringLiteral("target"), args.Value(QStringLiteral("target")),
                                 SuffixModelNames())
                        : 0;
    series.Year = CliCharacter(QStringLiteral("year"), args.Value(QStringLiteral("year")));
    series.Company = CliCharacter(QStringLiteral("company"), args.Value(QStringLiteral("company")));
    series.First =
        int(CliNumber(QStringLiteral("first"), args.Value(QStringLiteral("first")), 0, 0xFFFF));
    series.Last =
        int(CliNumber(QStringLiteral("last"), args.Value(QStringLiteral("last")), 0, 0xFFFF));
    // First equal to Last is allowed and names one number.
    if (series.First > series.Last)
        throw ECliUsage(
            QStringLiteral("--first %1 is above --last %2").arg(series.First).arg(series.Last));
}

// The step values of program as the command line gives them.
// With onlySteps false, every option given, for the board and hour commands.
TStepValues StepValuesOf(const TCliArgs& args, bool onlySteps = true) {
    TStepValues values;
    values.Prefix = QStringLiteral("--");
    const QStringList steps = ProgramStepNames();
    // With onlySteps, only the keys named in ProgramStepNames are kept; without it, every valued
    // option is passed on, whatever it is.
    for (auto it = args.Values.cbegin(); it != args.Values.cend(); ++it)
        if (!onlySteps || steps.contains(it.key()))
            values.Values.insert(it.key(), it.value());
    return values;
}

// job save and job show: a job file, checked as program checks its values; no controller, no
// store.
void PlanJob(const TCliArgs& args, TPlan& plan) {
    plan.Subcommand = args.Subcommand;
    plan.File = args.File;
    // None of these options means anything without a link, so each is refused rather than ignored.
    for (const char* option :
         {"serial", "lan", "baud", "parity", "settings", "log", "trace", "retries", "timeout"}) {
        if (args.Has(QString::fromLatin1(option)))
            throw ECliUsage(QStringLiteral("job talks to no controller: no --%1").arg(option));
    }
    if (plan.Subcommand == QStringLiteral("show")) {
        // The loop throws on the first option with a value that it finds.
        for (const QString& name : args.Values.keys())
            throw ECliUsage(QStringLiteral("job show takes no --%1").arg(name));
        plan.Job = ReadJob(plan.File);
        return;
    }
    // Without --name, the file name without its last suffix: "line3.job.json" gives "line3.job".
    const QString name = args.Has(QStringLiteral("name")) ? args.Value(QStringLiteral("name"))
                                                          : QFileInfo(plan.File).completeBaseName();
    // The slave ID is part of what the job fixes: given here, never taken from this desk's
    // settings file.
    if (!args.Has(QStringLiteral("slave")))
        throw ECliUsage(QStringLiteral("job save needs --slave"));
    const auto slave =
        quint8(CliNumber(QStringLiteral("slave"), args.Value(QStringLiteral("slave")), 1, 247));
    // Only the program step options go into the job.
    plan.Job = MakeJob(plan.File, name, slave, StepValuesOf(args));
}

// YYYY-MM-DD (from its start, UTC) or a time in ISO 8601 (UTC unless it says otherwise).
QString SinceOf(const QString& text) {
    QDateTime since;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // Only a bare date of exactly ten characters counts as a date; anything longer is parsed as a
    // time.
    if (date.isValid() && text.size() == 10)
        since = QDateTime(date, QTime(0, 0), Qt::UTC);
    else
        since = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!since.isValid())
        throw ECliUsage(
            QStringLiteral("--since: '%1' is not a date (YYYY-MM-DD) or an ISO 8601 time")
                .arg(text));
    // A time that names no zone keeps its clock reading and is taken as UTC.
    if (since.timeSpec() == Qt::LocalTime)
        since.setTimeSpec(Qt::UTC);
    // Every accepted form comes back as UTC with milliseconds.
    return since.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

bool IsStoreCommand(const QString& command) {
    return command == QStringLiteral("series") || command == QStringLiteral("records");
}

TPlan MakePlan(const TCliArgs& args) {
    TPlan plan;
    plan.Command = args.Command;
    // The shared options are read before any branch, so every command checks them the same way.
    plan.Verify = args.Flag(QStringLiteral("verify"));
    plan.Json = args.Flag(QStringLiteral("json"));
    plan.LogPath = args.Value(QStringLiteral("log"));
    plan.TracePath = args.Value(QStringLiteral("trace"));
    if (args.Has(QStringLiteral("log")) && plan.LogPath.isEmpty())
        throw ECliUsage(QStringLiteral("--log: the file name is empty"));
    if (args.Has(QStringLiteral("trace")) && plan.TracePath.isEmpty())
        throw ECliUsage(QStringLiteral("--trace: the file name is empty"));
    if (args.Has(QStringLiteral("retries")))
        plan.Options.Retries =
            int(CliNumber(QStringLiteral("retries"), args.Value(QStringLiteral("retries")), 0, 20));
    if (args.Has(QStringLiteral("timeout")))
        plan.Options.TimeoutMs = int(
            CliNumber(QStringLiteral("timeout"), args.Value(QStringLiteral("timeout")), 1, 60000));

    // Job commands return before any store, settings or link is looked at.
    if (args.Command == QStringLiteral("job")) {
        PlanJob(args, plan);
        return plan;
    }
    // Program, series and records always use a store; any other command uses one only when --store
    // is given.
    if (args.Has(QStringLiteral("store")) || args.Command == QStringLiteral("program") ||
        IsStoreCommand(args.Command)) {
        plan.StoreUrl = args.Has(QStringLiteral("store"))
                            ? StoreUrlGiven(args.Value(QStringLiteral("store")))
                            : TProductionStore::DefaultUrl();
        CheckStoreUrl(plan.StoreUrl);
    }
    if (IsStoreCommand(args.Command)) {
        // Store commands refuse every link option, the slave ID included.
        for (const char* link : {"serial", "lan", "slave", "baud", "parity", "settings", "log",
                                 "trace", "retries", "timeout"}) {
            if (args.Has(QString::fromLatin1(link)))
                throw ECliUsage(
                    QStringLiteral("%1 talks to no controller: no --%2").arg(args.Command, link));
        }
        if (args.Command == QStringLiteral("series")) {
            PlanSeries(args, plan);
        } else {
            plan.Filter.SeriesName = args.Value(QStringLiteral("series"));
            plan.Filter.Job = args.Value(QStringLiteral("job"));
            plan.Filter.Station = args.Value(QStringLiteral("station"));
            if (args.Has(QStringLiteral("since")))
                plan.Filter.Since = SinceOf(args.Value(QStringLiteral("since")));
            plan.Filter.UnresolvedOnly = args.Flag(QStringLiteral("unresolved"));
            plan.Csv = args.Flag(QStringLiteral("csv"));
            // Both flags choose the output format, so only one may be given.
            if (plan.Csv && plan.Json)
                throw ECliUsage(QStringLiteral("--csv and --json exclude each other"));
        }
        return plan;
    }

    // A job fixes what every unit gets, the slave ID with it: the command line only says where
    // and by whom.
    const bool job = args.Has(QStringLiteral("job"));
    if (job) {
        // With a job, every step option and --slave is refused, since the job holds them.
        const QStringList fixed = ProgramStepNames() << QStringLiteral("slave");
        for (const QString& name : fixed)
            if (args.Has(name))
                throw ECliUsage(
                    QStringLiteral("--%1: the job fixes what every unit gets").arg(name));
    }
    if (!job && args.Has(QStringLiteral("job-sha256")))
        throw ECliUsage(QStringLiteral("--job-sha256 goes with --job"));
    // The settings come first: ChooseLinks and ChooseSlave both fall back to them.
    const std::optional<TTolma1Table> settings = ReadSettings(args);
    plan.Links = ChooseLinks(args, settings);
    // The first link is the plan's main link; Links holds all of them.
    plan.Link = plan.Links.front();
    if (job) {
        plan.Job = ReadJob(args.Value(QStringLiteral("job")));
        // The slave ID comes from the job and never from the settings file.
        plan.Slave = plan.Job.Slave;
        // A caller that checked the job before (a station's header shows it) runs that job or
        // nothing: a file saved again meanwhile is refused before anything is sent.
        if (args.Has(QStringLiteral("job-sha256"))) {
            const QString expected = args.Value(QStringLiteral("job-sha256"));
            // Compiled once and reused by every later call.
            static const QRegularExpression sha(QStringLiteral("^[0-9a-f]{64}$"));
            if (!sha.match(expected).hasMatch())
                throw ECliUsage(QStringLiteral("--job-sha256: '%1' is not a SHA-256 in lower-case "
                                               "hex, as job show prints it")
                                    .arg(expected));
            // Compared as exact text with the job's own hash, so only lower-case hex can match.
            if (expected != plan.Job.Sha256)
                throw ECliUsage(QStringLiteral("%1 has changed: its SHA-256 is %2, not %3")
                                    .arg(plan.Job.File, plan.Job.Sha256, expected));
        }
    } else {
        plan.Slave = ChooseSlave(args, settings);
    }
    // These refusals come after the links are chosen, since they depend on how many there are.
    if (plan.Links.size() > 1 && args.Command == QStringLiteral("read"))
        throw ECliUsage(QStringLiteral("read writes one file: give it one link"));
    // One serial or board number is never wanted on several controllers.
    if (plan.Links.size() > 1 &&
        (args.Command == QStringLiteral("suffix") || args.Command == QStringLiteral("board")))
        throw ECliUsage(QStringLiteral("%1 writes one number to one controller: give it one link")
                            .arg(args.Command));

    const QString& command = args.Command;
    if (command == QStringLiteral("program")) {
        // The host's name when --station is not given; a name of spaces alone is refused as empty.
        plan.Station = args.Has(QStringLiteral("station")) ? args.Value(QStringLiteral("station"))
                                                           : QSysInfo::machineHostName();
        if (plan.Station.trimmed().isEmpty())
            throw ECliUsage(QStringLiteral("--station: the name is empty"));
        // The image is read and hashed once here, and these are the bytes the unit gets.
        plan.Program = job ? JobSteps(plan.Job) : MakeProgramSteps(StepValuesOf(args), plan.Slave);
        plan.Values = plan.Program.Summary();
    } else if (command == QStringLiteral("test")) {
        plan.Request = BuildCommTestRequest(plan.Slave);
    } else if (command == QStringLiteral("suffix")) {
        PlanSuffix(args, plan);
    } else if (command == QStringLiteral("board")) {
        // Board and hour take every option given, not only the program steps.
        plan.Request =
            BoardRequestOf(StepValuesOf(args, false), QString(), plan.Slave, plan.Values);
    } else if (command == QStringLiteral("hour")) {
        plan.Request = HourRequestOf(StepValuesOf(args, false), QStringLiteral("model"),
                                     QStringLiteral("hour"), plan.Slave, plan.Values);
    } else {
        // Every other command goes here, and it throws unless --memory-model is given.
        PlanMemory(args, plan);
    }
    return plan;
}
