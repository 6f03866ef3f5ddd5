/*
 * Runs one job on several links. Start checks on the calling thread that the job file is unchanged
 * and its steps check, then has FCheck ask the store on another thread. When that check ends, its
 * handler either emits Refused or calls Launch. Launch builds one quorrin-cli argument list per
 * link and hands them all to FRuns. The TLinkRuns signals are passed on with the run's index
 * turned into the station's link number through FLinks. Busy covers both the check and the runs.
 */
#include "station/StationRun.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>

#include "production/ProductionStore.h"
#include "production/ProgramSteps.h"

namespace {

// What the operator reads when the store refuses the run before it starts.
QString RefusalText(const TLinksRefusal& refusal, const QString& series, int links) {
    // The Store case, and any value not listed, fall to the general sentence after the switch.
    switch (refusal.Why) {
        case TLinksRefusal::TWhy::SeriesShort:
            return TStationRun::tr(
                       "Series %1 has %2 numbers left, fewer than the %3 fixtures switched on.")
                .arg(series)
                .arg(refusal.Remaining)
                .arg(links);
        case TLinksRefusal::TWhy::SeriesUnknown:
            return TStationRun::tr("The store has no series %1.").arg(series);
        case TLinksRefusal::TWhy::Log:
            return TStationRun::tr("The production log cannot be written. Nothing was sent.");
        case TLinksRefusal::TWhy::Store:
            break;
    }
    return TStationRun::tr("The store cannot be used. Nothing was sent.");
}

}  // namespace

// The tests go in order: an unreadable job (missing file or not), then a changed image, then a
// missing image, then the general sentence.
QString JobRefusalText(const QString& file, const TJob* job, const EBadValue& e) {
    const QString name = QFileInfo(file).fileName();
    if (job == nullptr)
        return QFileInfo::exists(file)
                   ? TStationRun::tr("The job file %1 cannot be used: the line engineer checks it.")
                         .arg(name)
                   : TStationRun::tr("The job file %1 is not there.").arg(name);
    const QString image = job->ImagePath();
    if (e.Kind() == EBadValue::TKind::ImageChanged)
        return TStationRun::tr(
            "The job's image has changed since the job was saved: the line engineer checks the "
            "image and saves the job again.");
    if (!image.isEmpty() && !QFileInfo::exists(image))
        return TStationRun::tr("The job's image %1 is missing.").arg(QFileInfo(image).fileName());
    return TStationRun::tr(
        "A value of the job does not check: the line engineer corrects the job.");
}

// Rereads the job file, compares its hash, then builds its steps; JobSteps signals a bad value by
// throwing. The steps are written out only when every check passes and steps is not null.
std::optional<TJobRefusal> JobRefusal(const TJob& opened, TProgramSteps* steps) {
    TJob now;
    try {
        now = ReadJob(opened.File);
    } catch (const EBadValue& e) {
        return TJobRefusal{JobRefusalText(opened.File, nullptr, e), e.Message()};
    }
    // An edit made after opening is refused even when the new file is valid; the detail stays
    // empty.
    if (now.Sha256 != opened.Sha256)
        return TJobRefusal{
            TStationRun::tr("The job file has changed since it was opened. Open it again."),
            QString()};
    try {
        const TProgramSteps checked = JobSteps(now);
        if (steps != nullptr)
            *steps = checked;
    } catch (const EBadValue& e) {
        return TJobRefusal{JobRefusalText(opened.File, &now, e), e.Message()};
    }
    return std::nullopt;
}

// The runs report indexes into FLinks, not station link numbers. With FLinks {0, 3}, index 1 is
// reported as link 3.
TStationRun::TStationRun(const QString& cli, QObject* parent) : QObject(parent), FCli(cli) {
    connect(&FRuns, &TLinkRuns::Progressed, this,
            [this](int index, const TLinkProgress& p) { emit Progressed(FLinks[index], p); });
    connect(&FRuns, &TLinkRuns::LinkEnded, this,
            [this](int index) { emit LinkEnded(FLinks[index], FRuns.Ends()[size_t(index)]); });
    connect(&FRuns, &TLinkRuns::AllEnded, this, &TStationRun::Finished);
    connect(&FCheck, &QFutureWatcher<std::optional<TLinksRefusal>>::finished, this, [this] {
        // Cleared before any signal is sent, so a handler of Refused sees Busy() false and may
        // call Start again.
        FChecking = false;
        const auto refusal = FCheck.result();
        // A stop during the check wins over both the refusal and the go-ahead.
        if (FStopWhileChecking)
            emit Refused(tr("Stopped before anything was sent."), QString());
        else if (refusal)
            emit Refused(RefusalText(*refusal, FJob.Values.Value(QStringLiteral("series")),
                                     int(FLinks.size())),
                         refusal->Message);
        else
            Launch();
    });
}

void TStationRun::Start(const TStationSettings& settings, const TJob& job,
                        const QList<int>& links) {
    // A Start while busy is ignored without a signal.
    if (Busy())
        return;
    if (links.isEmpty()) {
        emit Refused(tr("No fixture is switched on."), QString());
        return;
    }
    // What every unit gets, checked before anything is sent: the job as it was opened, its values
    // and its image as it was saved. Each unit's run checks them again before its first frame.
    TProgramSteps steps;
    if (const auto refusal = JobRefusal(job, &steps)) {
        emit Refused(refusal->Text, refusal->Detail);
        return;
    }
    // The members change only after the job checks pass, so a refused Start leaves the previous
    // values in place.
    FSettings = settings;
    FJob = job;
    FLinks = links;
    FChecking = true;
    FStopWhileChecking = false;
    const QString store = settings.StoreUrl;
    const int count = int(links.size());
    // The lambda captures copies, so the worker thread touches no member. count lets the store
    // check for a series number for each link.
    FCheck.setFuture(QtConcurrent::run(
        [steps, store, count] { return RefusalForEveryLink(&steps, store, QString(), count); }));
}

void TStationRun::Launch() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The same environment is used for the store URL and is passed to the runs.
    const QString store = StoreUrlForLinkRun(FSettings.StoreUrl, env);
    QStringList items;
    std::vector<QStringList> arguments;
    for (const int link : FLinks) {
        const TStationLink& l = FSettings.Links[link];
        items << l.Name();
        // Example: --json --serial COM3 --baud 9600 --parity none program --job FILE --job-sha256
        // HASH --station NAME --store URL.
        arguments.push_back(QStringList{QStringLiteral("--json")} + l.Arguments() +
                            QStringList{QStringLiteral("program"), QStringLiteral("--job"),
                                        FJob.File, QStringLiteral("--job-sha256"), FJob.Sha256,
                                        QStringLiteral("--station"), FSettings.Name,
                                        QStringLiteral("--store"), store});
    }
    // Reset so that a Stop in this run can send its single signal.
    FStopSent = false;
    emit Started(FLinks);
    FRuns.Start(FCli, items, arguments, env);
}

// One stop only: a second signal would end each unit at once, leaving controllers whose records
// cannot be completed; a double tap on STOP must not do that.
void TStationRun::Stop() {
    // While checking, nothing runs yet, so a stop is only noted for the check's end.
    if (FChecking)
        FStopWhileChecking = true;
    if (FRuns.Running() && !FStopSent) {
        FStopSent = true;
        FRuns.Stop(SIGINT);
    }
}
