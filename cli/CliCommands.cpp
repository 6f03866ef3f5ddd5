/*
 * Carries out one planned command through a TRunner and collects its printed lines, JSON fields
 * and exit status in a TOutcome. A plan with a request frame sends that single request. For test,
 * the reply's 44 registers are decoded; other commands report the values they wrote. read sweeps
 * the memory window, optionally a second time for comparison, and saves the result as a memory
 * file. write sweeps the image out, and a verify follows for the verify command or when Verify is
 * set. When a runner call fails, the outcome is returned as the runner left it.
 */
#include "cli/CliCommands.h"

#include <QJsonArray>

#include "app/SafeSave.h"
#include "cli/CliPlan.h"
#include "operations/MemoryTextCodec.h"
#include "production/ProgramSteps.h"
#include "production/Runner.h"

namespace {

// The text of a read image, as the window's read builds it: the blocks of a read run from offset
// 0 without a gap, so it is the bytes up to the plan's end.
QByteArray MemoryFileBytes(int row, const std::vector<quint8>& image) {
    // Only the first PlanEnd bytes of the image are written, as upper-case hex encoded with no
    // mark.
    const int bytes = PlanEnd(ReadPlan(row));
    const QString text = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(image.data()), bytes).toHex().toUpper());
    return EncodeMemoryFile(text, TTextMark::None);
}

}  // namespace

TOutcome RunCommand(const TPlan& plan, TRunner& runner) {
    TOutcome outcome;
    const QString& command = plan.Command;
    // A non-empty Request marks a single-request command: test or one of the value writes.
    if (!plan.Request.isEmpty()) {
        QByteArray reply;
        if (!runner.Ask(plan.Request, reply, outcome))
            return outcome;
        if (command != QStringLiteral("test")) {
            outcome.Lines << QStringLiteral("%1 written: %2").arg(command, plan.Values);
            return outcome;
        }
        QJsonArray registers;
        QStringList line;
        for (int r = 0; r < 44; ++r) {
            // Register r is the big-endian pair at 3+2r, after the reply's address, function and
            // byte-count bytes. For example, r=0 uses bytes 3 and 4, and r=43 uses bytes 89 and
            // 90.
            const int value = (quint8(reply[3 + 2 * r]) << 8) | quint8(reply[4 + 2 * r]);
            registers.append(value);
            line << QString::number(value);
            // A line is emitted at r = 10, 21, 32 and 43, giving four lines of eleven values
            // labelled " 0-10", "11-21", "22-32" and "33-43".
            if (r % 11 == 10) {
                outcome.Lines << QStringLiteral("%1-%2: ").arg(r - 10, 2).arg(r, 2) +
                                     line.join(u' ');
                line.clear();
            }
        }
        outcome.Json.insert(QStringLiteral("registers"), registers);
        return outcome;
    }
    if (command == QStringLiteral("read")) {
        std::vector<quint8> image(kImageSize, 0);
        if (!runner.ReadSweep(plan.MemoryRow, image, outcome))
            return outcome;
        // A reply delivered twice and taken for the next block shifts every block after it: a
        // second read would have to be shifted the same way to agree.
        if (plan.Verify) {
            std::vector<quint8> again(kImageSize, 0);
            if (!runner.ReadSweep(plan.MemoryRow, again, outcome))
                return outcome;
            // When Differs reports a difference, the outcome it filled is returned and no file is
            // written.
            if (Differs(FirstDifference(ReadPlan(plan.MemoryRow), image, again), image, again,
                        QStringLiteral("the two reads differ at offset 0x%1: %2, then %3"),
                        outcome))
                return outcome;
        }
        QString error;
        // Frames have already gone out by this point, so a save failure gets its own status
        // instead of the usage status.
        if (!SaveWhole(plan.File, MemoryFileBytes(plan.MemoryRow, image), false, error)) {
            outcome.Exit = kRunNotWritten;
            outcome.Result = QStringLiteral("%1: %2").arg(plan.File, error);
            return outcome;
        }
        const int size = PlanEnd(ReadPlan(plan.MemoryRow));
        outcome.Lines
            << QStringLiteral("read %1 bytes to %2").arg(QString::number(size), plan.File);
        if (plan.Verify)
            outcome.Lines << QStringLiteral("verified: read twice, %1 bytes equal").arg(size);
        outcome.Json.insert(QStringLiteral("bytes_read"), size);
        return outcome;
    }
    // A successful write does not return here; it falls through to the verify step below when
    // Verify is set.
    if (command == QStringLiteral("write")) {
        if (!runner.WriteSweep(plan.MemoryRow, plan.Image, outcome))
            return outcome;
        outcome.Lines << QStringLiteral("wrote %1").arg(plan.File);
    }
    // Verify's result is left in the outcome, and the outcome is returned whether or not the
    // runner found a difference.
    if (command == QStringLiteral("verify") || plan.Verify)
        runner.Verify(plan.MemoryRow, plan.Image, outcome);
    return outcome;
}
