#include "production/LinkRuns.h"

#include <sys/prctl.h>
#include <unistd.h>
#include <QJsonDocument>
#include <QProcess>

#include <csignal>

#include "production/ProductionStore.h"
#include "production/ProgramSteps.h"
#include "production/RunRecord.h"

namespace {

// The stop signals wait, blocked, in a link's run until it has its handlers in place.
void BlockStops() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

QString ProgressLine(const TLinkProgress& p) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(QLatin1String(kLinkRunMark), p.Step, p.What.isEmpty() ? QStringLiteral("-") : p.What)
        .arg(p.Done)
        .arg(p.Total)
        .arg(p.Attempts);
}

bool ParseProgressLine(const QString& line, TLinkProgress& progress) {
    const QStringList parts = line.split(u' ');
    if (parts.size() != 6 || parts[0] != QLatin1String(kLinkRunMark))
        return false;
    progress.Step = parts[1];
    progress.What = parts[2] == QStringLiteral("-") ? QString() : parts[2];
    progress.Done = parts[3].toInt();
    progress.Total = parts[4].toInt();
    progress.Attempts = parts[5].toInt();
    return true;
}

std::optional<TLinksRefusal> RefusalForEveryLink(const TProgramSteps* program,
                                                 const QString& storeUrl, const QString& logPath,
                                                 int links) {
    using TWhy = TLinksRefusal::TWhy;
    if (program != nullptr && !program->SeriesName.isEmpty()) {
        try {
            const TSeriesState series =
                TProductionStore::Open(storeUrl, TStoreUse::Read)->Series(program->SeriesName);
            if (series.Remaining() < links)
                return TLinksRefusal{int(kRunStore),
                                     QStringLiteral("series %1 has %2 numbers left, fewer than "
                                                    "the %3 links")
                                         .arg(series.Series.Name)
                                         .arg(series.Remaining())
                                         .arg(links),
                                     TWhy::SeriesShort, series.Remaining()};
        } catch (const EStoreRefused& e) {
            return TLinksRefusal{int(kRunStore), e.Message(), TWhy::SeriesUnknown};
        } catch (const EStore& e) {
            return TLinksRefusal{int(kRunStore), e.Message(), TWhy::Store};
        }
    }
    if (!logPath.isEmpty()) {
        TProductionLog log;
        QString error;
        if (!log.Open(logPath, error))
            return TLinksRefusal{int(kRunUsage), error, TWhy::Log};
    }
    return std::nullopt;
}

struct TLinkRuns::TLink {
    QProcess Process;
    QByteArray ErrPartial;
};

TLinkRuns::TLinkRuns(QObject* parent) : QObject(parent) {}

TLinkRuns::~TLinkRuns() {
    // Nothing is left behind: a run still going when its runner goes is told to stop after its
    // transaction, so that it records its outcome, and killed only if it does not end.
    for (auto& link : FLinks) {
        link->Process.disconnect(this);
        if (link->Process.state() != QProcess::NotRunning && link->Process.processId() > 0)
            ::kill(pid_t(link->Process.processId()), SIGINT);
    }
    for (auto& link : FLinks) {
        if (link->Process.state() != QProcess::NotRunning &&
            !link->Process.waitForFinished(10000)) {
            link->Process.kill();
            link->Process.waitForFinished(5000);
        }
    }
}

void TLinkRuns::TakeErrorOutput(size_t index) {
    TLink& link = *FLinks[index];
    link.ErrPartial += link.Process.readAllStandardError();
    for (qsizetype end; (end = link.ErrPartial.indexOf('\n')) >= 0;) {
        const QString line = QString::fromUtf8(link.ErrPartial.left(end));
        link.ErrPartial.remove(0, end + 1);
        TLinkProgress progress;
        if (ParseProgressLine(line, progress))
            emit Progressed(int(index), progress);
        else if (!line.isEmpty())
            FEnds[index].Messages << line;
    }
}

// A link's run that gave no result of its own: its status and why, under its link.
void TLinkRuns::End(size_t index, int exit, const QString& result) {
    TLinkRunEnd& end = FEnds[index];
    end.Exit = exit;
    if (end.Result.isEmpty())
        end.Result = {{QStringLiteral("link"), end.Item},
                      {QStringLiteral("exit_status"), exit},
                      {QStringLiteral("result"), result}};
    emit LinkEnded(int(index));
    if (--FRunning == 0)
        emit AllEnded();
}

void TLinkRuns::Start(const QString& program, const QStringList& items,
                      const std::vector<QStringList>& arguments,
                      const QProcessEnvironment& environment) {
    // A new run while one is going would lose the links still running.
    if (Running())
        return;
    FLinks.clear();
    FEnds.clear();
    FStops = 0;
    for (qsizetype i = 0; i < items.size(); ++i)
        StartLink(program, items[i], arguments[size_t(i)], environment);
}

int TLinkRuns::StartLink(const QString& program, const QString& item, const QStringList& arguments,
                         const QProcessEnvironment& environment) {
    const size_t i = FEnds.size();
    FEnds.push_back({});
    FEnds[i].Item = item;
    FLinks.push_back(std::make_unique<TLink>());
    QProcess& process = FLinks.back()->Process;
    QProcessEnvironment env = environment;
    env.insert(QString::fromLatin1(kLinkRunVariable), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    // A group of its own: a Ctrl-C at the terminal reaches the runner, which passes it on. A
    // link's run ends with its runner, even one that is killed: it is then told to stop as by a
    // Ctrl-C, and one whose runner is already gone does not begin.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        BlockStops();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(kRunStopped);
    });
    // A run that cannot be started (a process limit, no memory) ends its link, not the wait.
    connect(&process, &QProcess::errorOccurred, this, [this, i](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || FEnds[i].Exit >= 0)
            return;
        FEnds[i].Started = false;
        End(i, kRunNoLink,
            QStringLiteral("cannot start the link's run: %1")
                .arg(FLinks[i]->Process.errorString()));
    });
    connect(&process, &QProcess::readyReadStandardError, this, [this, i] { TakeErrorOutput(i); });
    connect(&process, &QProcess::finished, this, [this, i](int code, QProcess::ExitStatus status) {
        TakeErrorOutput(i);
        FEnds[i].Result =
            QJsonDocument::fromJson(FLinks[i]->Process.readAllStandardOutput().trimmed()).object();
        // Killed or crashed before it printed its result: frames may have gone out and its
        // record, if any, is unresolved.
        End(i, status == QProcess::NormalExit ? code : kRunNotRecorded,
            status == QProcess::NormalExit
                ? QStringLiteral("the link's run ended without a result")
                : QStringLiteral("the link's run was killed before it gave a result"));
    });
    ++FRunning;
    process.start(program, arguments);
    return int(i);
}

void TLinkRuns::Stop(int signal) {
    ++FStops;
    for (auto& link : FLinks)
        if (link->Process.state() != QProcess::NotRunning && link->Process.processId() > 0)
            ::kill(pid_t(link->Process.processId()), FStops >= 3 ? SIGKILL : signal);
}
