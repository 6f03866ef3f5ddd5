#pragma once

#include <QJsonObject>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "production/UnitRun.h"

class QProcess;
struct TProgramSteps;

// A run for one of several links reports its progress to the runner of all of them as lines on
// stderr that begin with the mark, when this variable is set.
inline constexpr const char* kLinkRunVariable = "QUORRIN_CLI_PROGRESS";
inline constexpr const char* kLinkRunMark = "quorrin-cli-progress";

// The progress line of a link's run, and the progress a line holds (false: not such a line).
QString ProgressLine(const TLinkProgress& progress);
bool ParseProgressLine(const QString& line, TLinkProgress& progress);

// What would stop every link of a run is found once, before any is started: a series without a
// number for each of them, a log that cannot be written (its header is written here, so that the
// links' runs only append). The status and the message, or nothing.
struct TLinksRefusal {
    // What a front end tells its operator: the store cannot be used; it refuses the series (none
    // of that name); the series has fewer numbers left than links; the log cannot be written.
    enum class TWhy { Store, SeriesUnknown, SeriesShort, Log };
    int Exit = 0;
    QString Message;
    TWhy Why = TWhy::Store;
    int Remaining = -1;  // SeriesShort: the numbers left
};
std::optional<TLinksRefusal> RefusalForEveryLink(const TProgramSteps* program,
                                                 const QString& storeUrl, const QString& logPath,
                                                 int links);

// One link's run as it ended.
struct TLinkRunEnd {
    QString Item;  // the link as it was given
    int Exit = -1;
    QJsonObject Result;    // the run's JSON result
    QStringList Messages;  // what it said on stderr, progress lines aside
    bool Started = true;   // false: the program of the link's run could not be started at all
};

// Several controllers at once, each on its link, each in a process of its own: a crash or a hang
// on one link stops no other, and every link's run keeps its own record. The program is started
// once for each link with that link's arguments; it prints its JSON result on stdout and its
// progress lines on stderr.
class TLinkRuns : public QObject {
    Q_OBJECT
public:
    explicit TLinkRuns(QObject* parent = nullptr);
    ~TLinkRuns() override;

    // Starts every link's run, unless a run is still going; items name the links in messages.
    void Start(const QString& program, const QStringList& items,
               const std::vector<QStringList>& arguments, const QProcessEnvironment& environment);
    // One more link's run beside those already going (a fixture made ready while the others
    // run); its index.
    int StartLink(const QString& program, const QString& item, const QStringList& arguments,
                  const QProcessEnvironment& environment);
    // Passes a stop on to every link's run still going: the first stops each after its current
    // transaction, the second ends them at once, a third kills what is left.
    void Stop(int signal);
    bool Running() const { return FRunning > 0; }
    const std::vector<TLinkRunEnd>& Ends() const { return FEnds; }

signals:
    void Progressed(int link, const TLinkProgress& progress);
    void LinkEnded(int link);
    void AllEnded();

private:
    struct TLink;
    void TakeErrorOutput(size_t index);
    void End(size_t index, int exit, const QString& result);

    std::vector<std::unique_ptr<TLink>> FLinks;
    std::vector<TLinkRunEnd> FEnds;
    int FRunning = 0;
    int FStops = 0;
};
