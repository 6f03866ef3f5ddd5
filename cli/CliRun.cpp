#include "cli/CliRun.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <cstdio>
#include <memory>

#include "app/Errors.h"
#include "cli/CliArgs.h"
#include "cli/CliErrors.h"
#include "cli/CliOperations.h"
#include "cli/CliPlan.h"
#include "cli/CliRecord.h"
#include "cli/CliSignals.h"
#include "cli/CliStations.h"
#include "cli/CliStoreCommands.h"
#include "cli/ProductionRun.h"
#include "link/LinkIo.h"
#include "protocol/Transaction.h"

namespace {

constexpr int kOpenTimeoutMs = 5000;

// Results and messages are written as they come; a reader that has gone is no reason to stop.
void Print(std::FILE* out, const QString& text) {
    std::fputs((text + u'\n').toUtf8().constData(), out);
    std::fflush(out);
}

void PrintJson(const QJsonObject& json) {
    Print(stdout, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
}

TLinkIo* CurrentLink = nullptr;

// Errors escaping a notification of the link end the wait they interrupt.
void LinkNotificationFailed(std::exception_ptr error) noexcept {
    if (CurrentLink != nullptr)
        CurrentLink->Fail(error);
}

// Messages of the libraries underneath (a serial port refused, a device that cannot seek): the
// details of the one line the command prints, kept in the trace when there is one.
TTrace* MessageTrace = nullptr;

void TraceMessage(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (MessageTrace != nullptr)
        MessageTrace->Note(QString::fromLatin1(context.category ? context.category : "qt") +
                           QStringLiteral(": ") + message);
}

// A command line that cannot be carried out: one line, and the JSON object when asked for.
int Refuse(const QStringList& arguments, const QString& command, const QString& message) {
    Print(stderr, QStringLiteral("quorrin-cli: ") + message);
    if (arguments.contains(QStringLiteral("--json"))) {
        QJsonObject json;
        json.insert(QStringLiteral("command"), command);
        json.insert(QStringLiteral("exit_status"), int(kCliUsage));
        json.insert(QStringLiteral("result"), message);
        PrintJson(json);
    }
    return kCliUsage;
}

QStringList LogRow(const TPlan& plan, const TLinkIo& link, const QString& values,
                   const QString& result, const QString& exit, const QString& elapsed) {
    return {LocalTimeWithZone(),
            plan.Station.isEmpty() ? QSysInfo::machineHostName() : plan.Station,
            link.Describe(),
            QString::number(plan.Slave),
            plan.Command,
            values,
            result,
            exit,
            elapsed};
}

// One controller on one link.
int RunOnOneLink(const QStringList& arguments, const TPlan& plan, QElapsedTimer& clock) {
    // The record before the controller: a command that cannot be logged is not carried out.
    TTrace trace;
    TProductionLog log;
    QString error;
    if (!plan.LogPath.isEmpty() && !log.Open(plan.LogPath, error))
        return Refuse(arguments, plan.Command, error);
    if (!plan.TracePath.isEmpty() && !trace.Open(plan.TracePath, error))
        return Refuse(arguments, plan.Command, error);
    MessageTrace = &trace;
    InstallStopSignals();

    std::unique_ptr<TLinkIo> link = MakeLink(plan.Link);
    CurrentLink = link.get();
    // The runs of several links may share one trace: each line names its link.
    if (qEnvironmentVariableIsSet(kCliProgressVariable))
        trace.SetLink(link->Describe());
    SetErrorHandler(LinkNotificationFailed);

    TOutcome outcome;
    int attempts = 0;
    bool opened = false;
    // A unit's record, and its series' free number, before anything is sent.
    std::unique_ptr<TProductionRun> production;
    if (plan.Command == QStringLiteral("program")) {
        production = std::make_unique<TProductionRun>(plan);
        production->Prepare(link->Describe(), outcome);
    }
    if (outcome.Exit == kCliDone) {
        try {
            link->Open(QDeadlineTimer(kOpenTimeoutMs));
            opened = true;
        } catch (const std::exception& e) {
            trace.Note(QStringLiteral("open: ") + QString::fromUtf8(e.what()));
            outcome.Exit = kCliNoLink;
            outcome.Result = LinkOpenFailure(e, *link);
        }
    }
    // What is about to be done reaches the disk before the first frame: a run that dies on the
    // way still leaves its record.
    if (opened && log.IsOpen() &&
        !log.Append(
            LogRow(plan, *link, plan.Values, QStringLiteral("started"), QString(), QString()),
            error)) {
        outcome.Exit = kCliUsage;
        outcome.Result = error;
        opened = false;
        link->Close();
    }
    if (opened) {
        TTransactor transactor(*link, plan.Options);
        if (trace.IsOpen()) {
            transactor.Trace = [&](char direction, const QByteArray& frame,
                                   const QString& verdict) {
                trace.Frame(direction, frame, verdict);
            };
            transactor.Remark = [&](const QString& text) { trace.Note(text); };
        }
        TRunner runner(transactor, plan.Slave);
        try {
            outcome = production ? production->Run(runner) : RunCommand(plan, runner);
        } catch (const std::exception& e) {
            trace.Note(QStringLiteral("link: ") + QString::fromUtf8(e.what()));
            outcome.Exit = kCliNoAnswer;
            outcome.Result = LinkLostFailure(*link, runner.InSweep(), runner.BlocksDone());
        }
        attempts = runner.Attempts();
        try {
            transactor.LeaveQuiet();
        } catch (const std::exception&) {
            // The link is being given up anyway.
        }
        try {
            link->Close();
        } catch (const std::exception&) {
            // The command's outcome stands; the port is given up with the process.
        }
    }
    CurrentLink = nullptr;
    const qint64 elapsed = clock.elapsed();

    // The outcome row decides the status before anything is printed: a command whose outcome
    // is not on the disk says so.
    // The outcome row names the number a unit was given.
    QString values = plan.Values;
    if (production && production->Number())
        values += QStringLiteral(" number=%1").arg(*production->Number());
    if (log.IsOpen() && outcome.Exit != kCliUsage &&
        !log.Append(LogRow(plan, *link, values, outcome.Result, QString::number(outcome.Exit),
                           QString::number(elapsed)),
                    error)) {
        outcome.Result += QStringLiteral("; ") + error;
        outcome.Exit = kCliNotWritten;
    }
    // The unit's record comes last, with the status the command ends with; a store that has gone
    // by then leaves the log row saying what happened to the controller.
    if (production)
        production->Finish(outcome, attempts > 0);

    if (plan.Json) {
        QJsonObject json = outcome.Json;
        json.insert(QStringLiteral("command"), plan.Command);
        json.insert(QStringLiteral("link"), link->Describe());
        json.insert(QStringLiteral("slave"), plan.Slave);
        json.insert(QStringLiteral("exit_status"), outcome.Exit);
        json.insert(QStringLiteral("result"), outcome.Result);
        json.insert(QStringLiteral("attempts"), attempts);
        json.insert(QStringLiteral("duration_ms"), elapsed);
        if (!plan.Values.isEmpty())
            json.insert(QStringLiteral("values"), plan.Values);
        PrintJson(json);
    } else if (outcome.Exit == kCliDone) {
        for (const QString& line : outcome.Lines)
            Print(stdout, line);
    }
    if (outcome.Exit != kCliDone)
        Print(stderr, QStringLiteral("quorrin-cli: %1").arg(outcome.Result));
    return outcome.Exit;
}

}  // namespace

int RunCli(const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    qInstallMessageHandler(TraceMessage);
    struct TRestoreMessages {
        ~TRestoreMessages() {
            qInstallMessageHandler(nullptr);
            MessageTrace = nullptr;
        }
    } restoreMessages;
    TCliArgs args;
    TPlan plan;
    try {
        args = ParseCliArgs(arguments);
        if (args.Flag(QStringLiteral("help"))) {
            std::fputs(CliUsageText().toUtf8().constData(), stdout);
            return kCliDone;
        }
        if (args.Flag(QStringLiteral("version"))) {
            Print(stdout, QStringLiteral("quorrin-cli " QUORRIN_VERSION));
            return kCliDone;
        }
        plan = MakePlan(args);
    } catch (const ECliUsage& e) {
        return Refuse(arguments, args.Command, QString::fromStdString(e.what()));
    }
    if (IsStoreCommand(plan.Command))
        return RunStoreCommand(plan);
    if (plan.Links.size() > 1)
        return RunOnEveryLink(arguments, plan);
    return RunOnOneLink(arguments, plan, clock);
}
