#pragma once

#include <QElapsedTimer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "production/Links.h"
#include "production/Runner.h"
#include "protocol/Transaction.h"

class TLinkIo;
struct TProgramSteps;

// Where a run on a link stands: the step (a production step, or the command), the sweep within
// it ("read", "write"; empty outside one) with its blocks, and the attempts sent so far.
struct TLinkProgress {
    QString Step;
    QString What;
    int Done = 0;
    int Total = 0;
    int Attempts = 0;
};

// One command on one controller over one link, with its records: the log row of what is about
// to be done reaches the disk before the first frame, the outcome row and the unit's record in
// the store follow the last.
struct TUnitRunSetup {
    QString Command;  // program, test, suffix, ...
    QString Values;   // what is written, for the log
    QString Station;  // empty: the host's name in the log
    quint8 Slave = 1;
    TLinkChoice Link;
    TTransactionOptions Options;
    QString LogPath;    // empty: no log
    QString TracePath;  // empty: no trace
    bool TraceNamesLink = false;
    // program: the unit's steps and the store that records it.
    const TProgramSteps* Program = nullptr;
    QString StoreUrl;
    // Every other command: what is done on the runner. Link errors propagate.
    std::function<TOutcome(TRunner&)> Body;
    // The reason the run was asked to stop; 0 while it has not been.
    std::function<int()> StopAsked;
    std::function<void(const TLinkProgress&)> Progress;
};

struct TUnitRunResult {
    TOutcome Outcome;
    // The log or the trace could not be opened: nothing was tried.
    bool Refused = false;
    QString Link;  // the link as the records name it
    int Attempts = 0;
    qint64 ElapsedMs = 0;
    // The number the unit was given, when one was taken.
    std::optional<int> Number;
};

// Runs the command; clock has been running since the command began.
TUnitRunResult RunUnit(const TUnitRunSetup& setup, const QElapsedTimer& clock);

// The one-line wording of a link failure, naming what failed and the system's reason; the
// window's wording of the same error stays in the trace.

// The link could not be opened: "cannot open /dev/ttyUSB0: Permission denied (is the user in the
// dialout group?)", "10.0.0.5:4001: connection refused".
QString LinkOpenFailure(const std::exception& error, const TLinkIo& link);

// The link failed while a command ran: "/dev/pts/3: the link was lost after block 46".
QString LinkLostFailure(const TLinkIo& link, bool inSweep, int blocksDone);
