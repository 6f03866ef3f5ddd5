#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

#include "production/LinkRuns.h"
#include "production/ProductionJob.h"
#include "station/StationSettings.h"

// What the operator reads when a job is refused before anything is sent: file is the job's file,
// job the job as read, null when its file could not be read as a job; e is the engine's refusal.
QString JobRefusalText(const QString& file, const TJob* job, const EBadValue& e);

// What keeps the job as it was opened (opened.Sha256) from running now: the operator's sentence
// and the engine's words; nothing when it runs, with the steps it runs in steps.
struct TJobRefusal {
    QString Text;
    QString Detail;
};
std::optional<TJobRefusal> JobRefusal(const TJob& opened, TProgramSteps* steps = nullptr);

// A run of the job on every fixture switched on, through the production engine: each link's
// unit in a run of its own (quorrin-cli program --job), so that a crash or a hang on one link
// freezes neither the window nor the other links, and each unit does to its controller and its
// record exactly what the command does.
class TStationRun : public QObject {
    Q_OBJECT
public:
    // cli: the quorrin-cli that runs each link's unit.
    explicit TStationRun(const QString& cli, QObject* parent = nullptr);

    // Checks that the job file is still the job as opened (job.Sha256), the job's values and its
    // image hashed again, and, away from the window's thread, that its series has a number for
    // every link; then starts them. Refused() or Started() follows. Each unit runs that job file
    // only while it still has that hash.
    void Start(const TStationSettings& settings, const TJob& job, const QList<int>& links);
    // Each link's unit ends after its current transaction; a second stop ends them at once.
    void Stop();
    bool Busy() const { return FChecking || FRuns.Running(); }

signals:
    // message: the operator's sentence; detail: the engine's words, for the engineer.
    void Refused(const QString& message, const QString& detail);
    void Started(const QList<int>& links);
    void Progressed(int link, const TLinkProgress& progress);
    void LinkEnded(int link, const TLinkRunEnd& end);
    void Finished();

private:
    void Launch();

    QString FCli;
    TLinkRuns FRuns;
    bool FChecking = false;
    bool FStopWhileChecking = false;
    bool FStopSent = false;
    TStationSettings FSettings;
    TJob FJob;
    QList<int> FLinks;
    QFutureWatcher<std::optional<TLinksRefusal>> FCheck;
};
