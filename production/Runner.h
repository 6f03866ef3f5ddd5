#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

#include "operations/MemoryCopyPlan.h"

class TTransactor;

// What a run on a link ends with. The command line's exit statuses are these: scripts branch on
// them, so they never change.
enum TRunStatus : int {
    kRunDone = 0,
    kRunUsage = 1,      // a bad value, or the log cannot be written: nothing was sent
    kRunNoLink = 2,     // the link could not be opened: nothing was sent
    kRunNoAnswer = 3,   // no valid answer after the retries, or the link was lost
    kRunException = 4,  // the controller answered with an exception
    kRunDiffers = 5,    // a verification found a difference
    kRunStopped = 6,    // asked to stop, the run ended after a transaction; the outcome is recorded
    // Frames were sent, but a file of this computer could not be written: the read's file or the
    // log's outcome row.
    kRunNotWritten = 7,
    // The production store cannot be opened, or the series is unknown or used up: nothing was
    // sent for the step that needed it.
    kRunStore = 8,
    // Frames were sent, but the store went away before the outcome was recorded: a number taken
    // stays taken and the unit is listed as unresolved.
    kRunNotRecorded = 9,
};

// What a run came to: its exit status, the result word for the log and JSON, the lines a
// person reads, and the command's own JSON fields.
struct TOutcome {
    int Exit = 0;
    QString Result = QStringLiteral("ok");
    QStringList Lines;
    QJsonObject Json;
};

// The controller operations over a transactor: single requests, memory sweeps and their
// verification. Between two transactions it asks whether the run is to stop.
class TRunner {
public:
    TRunner(TTransactor& transactor, quint8 slave) : FTr(transactor), FSlave(slave) {}

    // The reason the run was asked to stop (the signal's number); 0 while it has not been.
    std::function<int()> StopAsked;
    // A sweep's blocks: what ("read", "write"), blocks done and their number, from 0 on.
    std::function<void(const QString& what, int done, int total)> Progress;

    // Transactions carried out, counting every attempt.
    int Attempts() const { return FAttempts; }
    // Blocks of the current sweep answered so far, for a message about a lost link.
    int BlocksDone() const { return FBlocksDone; }
    bool InSweep() const { return FInSweep; }

    // One request; false (outcome set) when it got no valid answer or, with honourStop, a signal
    // asked the run to stop before it was sent.
    bool Ask(const QByteArray& request, QByteArray& reply, TOutcome& outcome,
             bool honourStop = true);
    // A read sweep of the row's plan into image (kImageSize bytes); false when a block failed.
    // With expected, a block whose bytes that the row's write plan writes differ from it is read
    // again at once, on a quiet line.
    bool ReadSweep(int row, std::vector<quint8>& image, TOutcome& outcome,
                   const std::vector<quint8>* expected = nullptr);
    // A write sweep of image with the row's plan.
    bool WriteSweep(int row, const std::vector<quint8>& image, TOutcome& outcome);
    // Reads the memory back and compares every byte the row's write plan writes with image.
    bool Verify(int row, const std::vector<quint8>& image, TOutcome& outcome);

private:
    int StopReason() const { return StopAsked ? StopAsked() : 0; }
    void Report(const QString& what, int done, int total) const {
        if (Progress)
            Progress(what, done, total);
    }

    TTransactor& FTr;
    quint8 FSlave;
    int FAttempts = 0;
    int FBlocksDone = 0;
    bool FInSweep = false;
    int FReadAgain = 0;  // blocks of the sweep read again
};

// The first offset in blocks where the two images differ; -1 when none does.
int FirstDifference(const std::vector<TMemoryBlock>& blocks, const std::vector<quint8>& a,
                    const std::vector<quint8>& b);

// Status 5 when the images differ at offset k (not -1), worded with the offset and the two bytes
// there.
bool Differs(int k, const std::vector<quint8>& a, const std::vector<quint8>& b,
             const QString& wording, TOutcome& outcome);
