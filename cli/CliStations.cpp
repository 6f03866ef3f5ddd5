#include "cli/CliStations.h"

#include <sys/prctl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/CliOperations.h"
#include "cli/CliPlan.h"
#include "cli/CliRecord.h"
#include "cli/CliRun.h"
#include "cli/CliSignals.h"
#include "cli/ProductionStore.h"

namespace {

void Err(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void Out(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The run for one link: the same command line with that link alone, and --json, so that its
// result can be read.
struct TStation {
    QString Item;  // the link as given: 3, /dev/ttyUSB0, 10.0.0.5:4001
    std::unique_ptr<QProcess> Process;
    QString Progress;
    QByteArray ErrPartial;
    QStringList Messages;
    QJsonObject Result;
    int Exit = -1;
};

QStringList ArgumentsFor(const QStringList& arguments, const QString& option, const QString& item) {
    QStringList out;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!optionsEnded && a == QStringLiteral("--"))
            optionsEnded = true;
        if (!optionsEnded && a == QStringLiteral("--") + option && i + 1 < arguments.size()) {
            out << a << item;
            ++i;
        } else if (!optionsEnded && a.startsWith(QStringLiteral("--") + option + u'=')) {
            out << QStringLiteral("--%1=%2").arg(option, item);
        } else {
            out << a;
        }
    }
    if (!out.contains(QStringLiteral("--json")))
        out.prepend(QStringLiteral("--json"));
    return out;
}

class TProgressBoard {
public:
    explicit TProgressBoard(std::vector<TStation>& stations)
        : FStations(stations), FShown(isatty(fileno(stderr)) != 0) {}
    // Redraws one line per link in place.
    void Draw() {
        if (!FShown)
            return;
        QString text;
        if (FDrawn)
            text += QStringLiteral("\x1b[%1A").arg(FStations.size());
        for (const TStation& s : FStations)
            text += QStringLiteral("\r\x1b[2K%1  %2\n").arg(s.Item.leftJustified(24), s.Progress);
        std::fputs(text.toUtf8().constData(), stderr);
        std::fflush(stderr);
        FDrawn = true;
    }

private:
    std::vector<TStation>& FStations;
    bool FShown;
    bool FDrawn = false;
};

void TakeErrorOutput(TStation& s) {
    s.ErrPartial += s.Process->readAllStandardError();
    for (qsizetype end; (end = s.ErrPartial.indexOf('\n')) >= 0;) {
        const QString line = QString::fromUtf8(s.ErrPartial.left(end));
        s.ErrPartial.remove(0, end + 1);
        if (line.startsWith(QLatin1String(kCliProgressMark) + u' ')) {
            const QStringList parts = line.split(u' ');
            if (parts.size() == 4)
                s.Progress = QStringLiteral("%1 %2/%3").arg(parts[1], parts[2], parts[3]);
        } else if (!line.isEmpty()) {
            s.Messages << line;
        }
    }
}

// A link's run that gave no result of its own: its status and why, under its link.
void EndWithout(TStation& s, int exit, const QString& result) {
    s.Exit = exit;
    s.Result = {{QStringLiteral("link"), s.Item},
                {QStringLiteral("exit_status"), exit},
                {QStringLiteral("result"), result}};
}

// A message about one link names that link once: the link's own run names it where it can.
QString NamingLink(const QString& item, const QString& message) {
    if (message.startsWith(item + u':') || message.contains(u' ' + item + u':'))
        return message;
    return QStringLiteral("%1: %2").arg(item, message);
}

QString Cell(const QJsonObject& result, const char* key) {
    const QJsonValue value = result.value(QLatin1String(key));
    return value.isDouble()   ? QString::number(value.toInteger())
           : value.isString() ? value.toString()
                              : QStringLiteral("-");
}

}  // namespace

int RunOnEveryLink(const QStringList& arguments, const TPlan& plan) {
    const QString option = plan.Link.Lan ? QStringLiteral("lan") : QStringLiteral("serial");
    const TCliArgs args = ParseCliArgs(arguments);
    const QStringList items = args.Value(option).split(u',');

    // What would stop every link is found once, before anything is sent: a series without a
    // number for each of them, a log that cannot be written (whose header is written here, so
    // that the runs only append).
    const auto refuse = [&](int status, const QString& message) {
        Err(QStringLiteral("quorrin-cli: ") + message);
        // The same shape as a run's: one object for each link, none of which was started.
        if (plan.Json) {
            QJsonArray all;
            for (const QString& item : items)
                all.append(QJsonObject{{QStringLiteral("command"), plan.Command},
                                       {QStringLiteral("link"), item},
                                       {QStringLiteral("exit_status"), status},
                                       {QStringLiteral("result"), message}});
            Out(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
        }
        return status;
    };
    if (!plan.Program.SeriesName.isEmpty()) {
        try {
            const TSeriesState series =
                TProductionStore::Open(plan.StoreUrl)->Series(plan.Program.SeriesName);
            if (series.Remaining() < int(items.size()))
                return refuse(kCliStore,
                              QStringLiteral("series %1 has %2 numbers left, fewer than the %3 "
                                             "links")
                                  .arg(series.Series.Name)
                                  .arg(series.Remaining())
                                  .arg(items.size()));
        } catch (const EStore& e) {
            return refuse(kCliStore, e.Message());
        }
    }
    if (!plan.LogPath.isEmpty()) {
        TProductionLog log;
        QString error;
        if (!log.Open(plan.LogPath, error))
            return refuse(kCliUsage, error);
    }

    InstallRelaySignals();
    std::vector<TStation> stations(size_t(items.size()));
    QEventLoop loop;
    int running = 0;
    TProgressBoard board(stations);
    for (size_t i = 0; i < stations.size(); ++i) {
        TStation& s = stations[i];
        s.Item = items[qsizetype(i)];
        s.Progress = QStringLiteral("starting");
        s.Process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCliProgressVariable), QStringLiteral("1"));
        QStringList linkArguments = ArgumentsFor(arguments, option, s.Item);
        if (args.Has(QStringLiteral("store")))
            linkArguments = ArgumentsFor(linkArguments, QStringLiteral("store"),
                                         StoreUrlForLinkRun(plan.StoreUrl, env));
        s.Process->setProcessEnvironment(env);
        // A group of its own: a Ctrl-C at the terminal reaches this run, which passes it on. The
        // stop signals wait, blocked, until the link's run has its handlers in place. A link's
        // run ends with this one, even when this one is killed: it is then told to stop as by a
        // Ctrl-C, and one whose parent is already gone does not begin.
        const pid_t parent = ::getpid();
        s.Process->setChildProcessModifier([parent] {
            ::setpgid(0, 0);
            BlockStopSignals();
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(kCliStopped);
        });
        // A run that cannot be started (a process limit, no memory) ends its link, not the wait.
        QObject::connect(s.Process.get(), &QProcess::errorOccurred, &loop,
                         [&s, &running, &loop, &board](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart || s.Exit >= 0)
                                 return;
                             EndWithout(s, kCliNoLink,
                                        QStringLiteral("cannot start the link's run: %1")
                                            .arg(s.Process->errorString()));
                             s.Progress = QStringLiteral("not started");
                             board.Draw();
                             if (--running == 0)
                                 loop.quit();
                         });
        QObject::connect(s.Process.get(), &QProcess::readyReadStandardError, &loop, [&s, &board] {
            TakeErrorOutput(s);
            board.Draw();
        });
        QObject::connect(
            s.Process.get(), &QProcess::finished, &loop,
            [&s, &running, &loop, &board](int code, QProcess::ExitStatus status) {
                TakeErrorOutput(s);
                s.Exit = status == QProcess::NormalExit ? code : kCliNotRecorded;
                s.Result =
                    QJsonDocument::fromJson(s.Process->readAllStandardOutput().trimmed()).object();
                // Killed or crashed before it printed its result: frames may have gone out and
                // its record, if any, is unresolved.
                if (s.Result.isEmpty())
                    EndWithout(s, s.Exit,
                               status == QProcess::NormalExit
                                   ? QStringLiteral("the link's run ended without a result")
                                   : QStringLiteral("the link's run was killed before it gave a "
                                                    "result"));
                s.Progress = QStringLiteral("done, status %1").arg(s.Exit);
                board.Draw();
                if (--running == 0)
                    loop.quit();
            });
        ++running;
        s.Process->start(QCoreApplication::applicationFilePath(), linkArguments);
    }
    board.Draw();
    // Every signal to this run is passed on to every link's run: the first stops each after its
    // transaction, the second ends them at once, a third kills any that still has not ended. This
    // run returns only once all of them have.
    QTimer watch;
    int passedOn = 0;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        // Signals that came within one tick are passed on one by one: two Ctrl-C in quick
        // succession still end the links' runs at once.
        for (const int count = StopSignalCount(); passedOn < count;) {
            ++passedOn;
            for (TStation& s : stations)
                if (s.Process->state() != QProcess::NotRunning && s.Process->processId() > 0)
                    ::kill(pid_t(s.Process->processId()),
                           passedOn >= 3 ? SIGKILL : LastStopSignal());
        }
    });
    watch.start(50);
    if (running > 0)
        loop.exec();

    int exit = kCliDone;
    QJsonArray all;
    QList<QStringList> table{{QStringLiteral("link"), QStringLiteral("status"),
                              QStringLiteral("number"), QStringLiteral("result")}};
    for (TStation& s : stations) {
        exit = qMax(exit, s.Exit);
        for (const QString& message : s.Messages)
            Err(message.startsWith(QStringLiteral("quorrin-cli: "))
                    ? QStringLiteral("quorrin-cli: ") + NamingLink(s.Item, message.mid(13))
                    : message);
        if (s.Messages.isEmpty() && s.Exit != kCliDone)
            Err(QStringLiteral("quorrin-cli: ") + NamingLink(s.Item, Cell(s.Result, "result")));
        const QJsonObject& result = s.Result;
        all.append(result);
        table << QStringList{s.Item, QString::number(s.Exit), Cell(result, "number"),
                             Cell(result, "result")};
        if (!plan.Json)
            Out(QStringLiteral("%1: %2").arg(s.Item, Cell(result, "result")));
    }
    if (plan.Json) {
        Out(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    } else {
        Out(QString());
        for (const QString& line : TextTable(table))
            Out(line);
    }
    return exit;
}
