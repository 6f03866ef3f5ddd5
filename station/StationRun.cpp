#include "station/StationRun.h"

#include <QtConcurrent/QtConcurrentRun>

#include <csignal>

#include "production/ProductionStore.h"
#include "production/ProgramSteps.h"

TStationRun::TStationRun(const QString& cli, QObject* parent) : QObject(parent), FCli(cli) {
    connect(&FRuns, &TLinkRuns::Progressed, this,
            [this](int index, const TLinkProgress& p) { emit Progressed(FLinks[index], p); });
    connect(&FRuns, &TLinkRuns::LinkEnded, this,
            [this](int index) { emit LinkEnded(FLinks[index], FRuns.Ends()[size_t(index)]); });
    connect(&FRuns, &TLinkRuns::AllEnded, this, &TStationRun::Finished);
    connect(&FCheck, &QFutureWatcher<std::optional<std::pair<int, QString>>>::finished, this,
            [this] {
                FChecking = false;
                const auto refusal = FCheck.result();
                if (FStopWhileChecking)
                    emit Refused(tr("Stopped before anything was sent."));
                else if (refusal)
                    emit Refused(refusal->second);
                else
                    Launch();
            });
}

void TStationRun::Start(const TStationSettings& settings, const QString& jobFile,
                        const QList<int>& links) {
    if (Busy())
        return;
    if (links.isEmpty()) {
        emit Refused(tr("No fixture is switched on."));
        return;
    }
    // What every unit gets, checked before anything is sent: the job's values and its image as
    // it was saved. Each unit's run checks it again before its first frame.
    TProgramSteps steps;
    try {
        steps = JobSteps(ReadJob(jobFile));
    } catch (const EBadValue& e) {
        emit Refused(e.Message());
        return;
    }
    FSettings = settings;
    FJobFile = jobFile;
    FLinks = links;
    FChecking = true;
    FStopWhileChecking = false;
    const QString store = settings.StoreUrl;
    const int count = int(links.size());
    FCheck.setFuture(QtConcurrent::run(
        [steps, store, count] { return RefusalForEveryLink(&steps, store, QString(), count); }));
}

void TStationRun::Launch() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString store = StoreUrlForLinkRun(FSettings.StoreUrl, env);
    QStringList items;
    std::vector<QStringList> arguments;
    for (const int link : FLinks) {
        const TStationLink& l = FSettings.Links[link];
        items << l.Name();
        arguments.push_back(QStringList{QStringLiteral("--json")} + l.Arguments() +
                            QStringList{QStringLiteral("program"), QStringLiteral("--job"),
                                        FJobFile, QStringLiteral("--station"), FSettings.Name,
                                        QStringLiteral("--store"), store});
    }
    FStopSent = false;
    emit Started(FLinks);
    FRuns.Start(FCli, items, arguments, env);
}

// One stop only: a second signal would end each unit at once, leaving controllers whose records
// cannot be completed; a double tap on STOP must not do that.
void TStationRun::Stop() {
    if (FChecking)
        FStopWhileChecking = true;
    if (FRuns.Running() && !FStopSent) {
        FStopSent = true;
        FRuns.Stop(SIGINT);
    }
}
