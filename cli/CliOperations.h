#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

#include "operations/MemoryCopyPlan.h"

class TTransactor;
struct TPlan;

// A run for one of several links reports its progress to the parent run as lines on stderr that
// begin with the mark, when this variable is set.
inline constexpr const char* kCliProgressVariable = "QUORRIN_CLI_PROGRESS";
inline constexpr const char* kCliProgressMark = "quorrin-cli-progress";

// What a command came to: its exit status, the result word for the log and JSON, the lines a
// person reads, and the command's own JSON fields.
struct TOutcome {
    int Exit = 0;
    QString Result = QStringLiteral("ok");
    QStringList Lines;
    QJsonObject Json;
};

// The controller operations over a transactor: single requests, memory sweeps and their
// verification. Between two transactions it looks for a signal that asked the run to stop.
class TRunner {
public:
    TRunner(TTransactor& transactor, quint8 slave) : FTr(transactor), FSlave(slave) {}

    // Transactions carried out, counting every attempt.
    int Attempts() const { return FAttempts; }
    // Blocks of the current sweep answered so far, for a message about a lost link.
    int BlocksDone() const { return FBlocksDone; }
    bool InSweep() const { return FInSweep; }

    // One request; false (outcome set) when it got no valid answer or, with honourStop, a signal
    // asked the run to stop before it was sent.
    bool Ask(const QByteArray& request, QByteArray& reply, TOutcome& outcome,
             bool honourStop = true);
    // A read sweep of the row's plan into image (kCliImageSize bytes); false when a block failed.
    // With expected, a block whose bytes that the row's write plan writes differ from it is read
    // again at once, on a quiet line.
    bool ReadSweep(int row, std::vector<quint8>& image, TOutcome& outcome,
                   const std::vector<quint8>* expected = nullptr);
    // A write sweep of image with the row's plan.
    bool WriteSweep(int row, const std::vector<quint8>& image, TOutcome& outcome);
    // Reads the memory back and compares every byte the row's write plan writes with image.
    bool Verify(int row, const std::vector<quint8>& image, TOutcome& outcome);

private:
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

// Runs the plan's command on the runner. Link errors propagate.
TOutcome RunCommand(const TPlan& plan, TRunner& runner);
