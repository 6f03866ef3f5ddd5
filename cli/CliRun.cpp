#include "cli/CliRun.h"

#include <unistd.h>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliPlan.h"
#include "cli/CliSignals.h"
#include "cli/CliStations.h"
#include "cli/CliStoreCommands.h"
#include "production/LinkRuns.h"
#include "production/UnitRun.h"

namespace {

// Results and messages are written as they come; a reader that has gone is no reason to stop.
void Print(std::FILE* out, const QString& text) {
    std::fputs((text + u'\n').toUtf8().constData(), out);
    std::fflush(out);
}

void PrintJson(const QJsonObject& json) {
    Print(stdout, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
}

// Messages of the libraries underneath while no run has its trace open are no line of this
// command's: a failure says what it needs to in its one line.
void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// A command line that cannot be carried out: one line, and the JSON object when asked for.
int Refuse(const QStringList& arguments, const QString& command, const QString& message) {
    Print(stderr, QStringLiteral("quorrin-cli: ") + message);
    if (arguments.contains(QStringLiteral("--json"))) {
        QJsonObject json;
        json.insert(QStringLiteral("command"), command);
        json.insert(QStringLiteral("exit_status"), int(kRunUsage));
        json.insert(QStringLiteral("result"), message);
        PrintJson(json);
    }
    return kRunUsage;
}

// A sweep's progress: a bar on a terminal; for a run that stands for one of several links, the
// line its runner reads and shows with the others.
class TProgressShown {
public:
    TProgressShown()
        : FForRunner(qEnvironmentVariableIsSet(kLinkRunVariable)),
          FBar(!FForRunner && isatty(fileno(stderr)) != 0) {}
    ~TProgressShown() { EndBar(); }
    void Show(const TLinkProgress& p) {
        if (FForRunner) {
            Print(stderr, ProgressLine(p));
            return;
        }
        if (!FBar || p.What.isEmpty())
            return;
        const int width = 40;
        const int filled = p.Total > 0 ? p.Done * width / p.Total : width;
        std::fprintf(stderr, "\r%-6s [%s%s] %d/%d", qPrintable(p.What),
                     QByteArray(filled, '#').constData(),
                     QByteArray(width - filled, '.').constData(), p.Done, p.Total);
        std::fflush(stderr);
        FOpen = true;
    }
    // The bar's line ends before anything else is written.
    void EndBar() {
        if (FOpen)
            std::fprintf(stderr, "\n");
        FOpen = false;
    }

private:
    bool FForRunner;
    bool FBar;
    bool FOpen = false;
};

// One controller on one link.
int RunOnOneLink(const QStringList& arguments, const TPlan& plan, const QElapsedTimer& clock) {
    InstallStopSignals();
    TProgressShown progress;
    TUnitRunSetup setup;
    setup.Command = plan.Command;
    setup.Values = plan.Values;
    setup.Station = plan.Station;
    setup.Slave = plan.Slave;
    setup.Link = plan.Link;
    setup.Options = plan.Options;
    setup.LogPath = plan.LogPath;
    setup.TracePath = plan.TracePath;
    setup.TraceNamesLink = qEnvironmentVariableIsSet(kLinkRunVariable);
    if (plan.Command == QStringLiteral("program")) {
        setup.Program = &plan.Program;
        setup.StoreUrl = plan.StoreUrl;
    } else {
        setup.Body = [&plan](TRunner& runner) { return RunCommand(plan, runner); };
    }
    setup.StopAsked = StopSignal;
    setup.Progress = [&progress](const TLinkProgress& p) { progress.Show(p); };
    const TUnitRunResult result = RunUnit(setup, clock);
    progress.EndBar();
    const TOutcome& outcome = result.Outcome;
    if (result.Refused)
        return Refuse(arguments, plan.Command, outcome.Result);

    if (plan.Json) {
        QJsonObject json = outcome.Json;
        json.insert(QStringLiteral("command"), plan.Command);
        json.insert(QStringLiteral("link"), result.Link);
        json.insert(QStringLiteral("slave"), plan.Slave);
        json.insert(QStringLiteral("exit_status"), outcome.Exit);
        json.insert(QStringLiteral("result"), outcome.Result);
        json.insert(QStringLiteral("attempts"), result.Attempts);
        json.insert(QStringLiteral("duration_ms"), result.ElapsedMs);
        if (!plan.Values.isEmpty())
            json.insert(QStringLiteral("values"), plan.Values);
        if (!plan.Program.JobName.isEmpty()) {
            json.insert(QStringLiteral("job"), plan.Program.JobName);
            json.insert(QStringLiteral("job_sha256"), plan.Program.JobSha256);
        }
        PrintJson(json);
    } else if (outcome.Exit == kRunDone) {
        for (const QString& line : outcome.Lines)
            Print(stdout, line);
    }
    if (outcome.Exit != kRunDone)
        Print(stderr, QStringLiteral("quorrin-cli: %1").arg(outcome.Result));
    return outcome.Exit;
}

}  // namespace

int RunCli(const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    qInstallMessageHandler(DropMessage);
    struct TRestoreMessages {
        ~TRestoreMessages() { qInstallMessageHandler(nullptr); }
    } restoreMessages;
    TCliArgs args;
    TPlan plan;
    try {
        args = ParseCliArgs(arguments);
        if (args.Flag(QStringLiteral("help"))) {
            std::fputs(CliUsageText().toUtf8().constData(), stdout);
            return kRunDone;
        }
        if (args.Flag(QStringLiteral("version"))) {
            Print(stdout, QStringLiteral("quorrin-cli " QUORRIN_VERSION));
            return kRunDone;
        }
        plan = MakePlan(args);
    } catch (const ECliUsage& e) {
        return Refuse(arguments, args.Command, QString::fromStdString(e.what()));
    }
    if (plan.Command == QStringLiteral("job"))
        return RunJobCommand(plan);
    if (IsStoreCommand(plan.Command))
        return RunStoreCommand(plan);
    if (plan.Links.size() > 1)
        return RunOnEveryLink(arguments, plan);
    return RunOnOneLink(arguments, plan, clock);
}
