#include "production/UnitRun.h"

#include <QDeadlineTimer>
#include <QSysInfo>

#include <cerrno>
#include <memory>

#include "app/Errors.h"
#include "link/ClientSocket.h"
#include "link/ComPortError.h"
#include "link/LinkIo.h"
#include "production/ProductionRun.h"
#include "production/ProgramSteps.h"
#include "production/RunRecord.h"

namespace {

constexpr int kOpenTimeoutMs = 5000;

TLinkIo* CurrentLink = nullptr;

// Errors escaping a notification of the link end the wait they interrupt.
void LinkNotificationFailed(std::exception_ptr error) noexcept {
    if (CurrentLink != nullptr)
        CurrentLink->Fail(error);
}

// Messages of the libraries underneath (a serial port refused, a device that cannot seek): the
// details of the one line the run ends with, kept in the trace when there is one.
TTrace* MessageTrace = nullptr;

void TraceMessage(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (MessageTrace != nullptr)
        MessageTrace->Note(QString::fromLatin1(context.category ? context.category : "qt") +
                           QStringLiteral(": ") + message);
}

QStringList LogRow(const TUnitRunSetup& setup, const TLinkIo& link, const QString& values,
                   const QString& result, const QString& exit, const QString& elapsed) {
    return {LocalTimeWithZone(),
            setup.Station.isEmpty() ? QSysInfo::machineHostName() : setup.Station,
            link.Describe(),
            QString::number(setup.Slave),
            setup.Command,
            values,
            result,
            exit,
            elapsed};
}

// "Connection refused" reads as "connection refused" after a colon.
QString Lowered(const QString& text) {
    if (text.isEmpty() || (text.size() > 1 && text[1].isUpper()))
        return text;
    return text.front().toLower() + text.mid(1);
}

}  // namespace

QString LinkOpenFailure(const std::exception& error, const TLinkIo& link) {
    if (const auto* port = dynamic_cast<const EComPort*>(&error)) {
        const int code = port->PlatformError();
        QString reason = code > 0 ? SystemErrorText(code) : EComPort::BaseText(port->Code());
        if (code == EACCES || code == EPERM)
            reason += QStringLiteral(" (is the user in the dialout group?)");
        else if (code == EBUSY || code == EWOULDBLOCK)
            reason += QStringLiteral(" (another program holds the port)");
        return QStringLiteral("cannot open %1: %2").arg(link.Name(), reason);
    }
    if (const auto* socket = dynamic_cast<const ESocketError*>(&error)) {
        const QString reason =
            socket->ErrorCode() != 0 ? Lowered(socket->Description()) : socket->Message();
        return QStringLiteral("%1: %2").arg(link.Name(), reason);
    }
    return QStringLiteral("%1: %2").arg(link.Name(), QString::fromUtf8(error.what()));
}

QString LinkLostFailure(const TLinkIo& link, bool inSweep, int blocksDone) {
    if (!inSweep)
        return QStringLiteral("%1: the link was lost").arg(link.Name());
    return QStringLiteral("%1: the link was lost after block %2").arg(link.Name()).arg(blocksDone);
}

TUnitRunResult RunUnit(const TUnitRunSetup& setup, const QElapsedTimer& clock) {
    TUnitRunResult result;
    TOutcome& outcome = result.Outcome;
    // The record before the controller: a command that cannot be logged is not carried out.
    TTrace trace;
    TProductionLog log;
    QString error;
    if ((!setup.LogPath.isEmpty() && !log.Open(setup.LogPath, error)) ||
        (!setup.TracePath.isEmpty() && !trace.Open(setup.TracePath, error))) {
        result.Refused = true;
        outcome.Exit = kRunUsage;
        outcome.Result = error;
        return result;
    }
    MessageTrace = &trace;
    const QtMessageHandler earlierHandler = qInstallMessageHandler(TraceMessage);
    struct TRestore {
        QtMessageHandler Handler;
        ~TRestore() {
            qInstallMessageHandler(Handler);
            MessageTrace = nullptr;
            CurrentLink = nullptr;
        }
    } restore{earlierHandler};

    std::unique_ptr<TLinkIo> link = MakeLink(setup.Link);
    result.Link = link->Describe();
    CurrentLink = link.get();
    // The runs of several links may share one trace: each line names its link.
    if (setup.TraceNamesLink)
        trace.SetLink(link->Describe());
    SetErrorHandler(LinkNotificationFailed);

    bool opened = false;
    // A unit's record, and its series' free number, before anything is sent.
    std::unique_ptr<TProductionRun> production;
    if (setup.Program != nullptr) {
        production =
            std::make_unique<TProductionRun>(*setup.Program, setup.StoreUrl, setup.Station);
        production->Prepare(link->Describe(), outcome);
    }
    if (outcome.Exit == kRunDone) {
        try {
            link->Open(QDeadlineTimer(kOpenTimeoutMs));
            opened = true;
        } catch (const std::exception& e) {
            trace.Note(QStringLiteral("open: ") + QString::fromUtf8(e.what()));
            outcome.Exit = kRunNoLink;
            outcome.Result = LinkOpenFailure(e, *link);
        }
    }
    // What is about to be done reaches the disk before the first frame: a run that dies on the
    // way still leaves its record.
    if (opened && log.IsOpen() &&
        !log.Append(
            LogRow(setup, *link, setup.Values, QStringLiteral("started"), QString(), QString()),
            error)) {
        outcome.Exit = kRunUsage;
        outcome.Result = error;
        opened = false;
        link->Close();
    }
    if (opened) {
        TTransactor transactor(*link, setup.Options);
        if (trace.IsOpen()) {
            transactor.Trace = [&](char direction, const QByteArray& frame,
                                   const QString& verdict) {
                trace.Frame(direction, frame, verdict);
            };
            transactor.Remark = [&](const QString& text) { trace.Note(text); };
        }
        TRunner runner(transactor, setup.Slave);
        runner.StopAsked = setup.StopAsked;
        QString step = setup.Command;
        if (setup.Progress) {
            runner.Progress = [&](const QString& what, int done, int total) {
                setup.Progress({step, what, done, total, runner.Attempts()});
            };
            if (production)
                production->StepBegun = [&](const QString& name) {
                    step = name;
                    setup.Progress({step, QString(), 0, 0, runner.Attempts()});
                };
        }
        try {
            outcome = production ? production->Run(runner) : setup.Body(runner);
        } catch (const std::exception& e) {
            trace.Note(QStringLiteral("link: ") + QString::fromUtf8(e.what()));
            outcome.Exit = kRunNoAnswer;
            outcome.Result = LinkLostFailure(*link, runner.InSweep(), runner.BlocksDone());
        }
        result.Attempts = runner.Attempts();
        try {
            transactor.LeaveQuiet();
        } catch (const std::exception&) {
            // The link is being given up anyway.
        }
        try {
            link->Close();
        } catch (const std::exception&) {
            // The outcome stands; the port is given up with the process.
        }
    }
    CurrentLink = nullptr;
    result.ElapsedMs = clock.elapsed();

    // The outcome row decides the status before anything is shown: a run whose outcome is not
    // on the disk says so. It names the number a unit was given.
    if (production)
        result.Number = production->Number();
    QString values = setup.Values;
    if (result.Number)
        values += QStringLiteral(" number=%1").arg(*result.Number);
    if (log.IsOpen() && outcome.Exit != kRunUsage &&
        !log.Append(LogRow(setup, *link, values, outcome.Result, QString::number(outcome.Exit),
                           QString::number(result.ElapsedMs)),
                    error)) {
        outcome.Result += QStringLiteral("; ") + error;
        outcome.Exit = kRunNotWritten;
    }
    // The unit's record comes last, with the status the run ends with; a store that has gone by
    // then leaves the log row saying what happened to the controller.
    if (production)
        production->Finish(outcome, result.Attempts > 0);
    return result;
}
