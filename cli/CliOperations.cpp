/*
 * RunCommand carries out a plan on a TRunner. A plan with a request is one transaction; otherwise
 * the command is a memory read, write or verify made of block sweeps. Every transaction goes
 * through Ask, which checks for a stop signal, adds to the attempt count and turns the
 * transaction's status into the outcome's exit code and result. The sweeps keep FInSweep and
 * FBlocksDone current, so that a link error thrown in the middle of a sweep can be worded with the
 * last block answered. FReadAgain carries the count of blocks read again from ReadSweep to Verify.
 * TProgress reports each block on stderr.
 */
#include "cli/CliOperations.h"

#include <unistd.h>
#include <QJsonArray>
#include <cstdio>

#include "app/Errors.h"
#include "app/SafeSave.h"
#include "cli/CliPlan.h"
#include "cli/CliRun.h"
#include "cli/CliSignals.h"
#include "operations/MemoryTextCodec.h"
#include "protocol/Frames.h"
#include "protocol/Transaction.h"

namespace {

// The sweep's progress: a bar on a terminal; for a run that stands for one of several links, a
// line its parent reads and shows with the others.
class TProgress {
public:
    // Only the environment variable decides the parent mode. The bar is drawn only outside that
    // mode and when stderr is a terminal, so a redirected stderr gets neither form.
    TProgress(const QString& what, int total)
        : FWhat(what),
          FTotal(total),
          FForParent(qEnvironmentVariableIsSet(kCliProgressVariable)),
          FShown(!FForParent && isatty(fileno(stderr)) != 0) {}
    // The bar is drawn with a carriage return and no newline, so this ends its line on every way
    // out of a sweep, a failed block included.
    ~TProgress() {
        if (FShown)
            std::fprintf(stderr, "\n");
    }
    void Step(int done) {
        // One flushed line per block, mark, name, done and total separated by spaces, so the
        // parent sees each step as it happens.
        if (FForParent) {
            std::fprintf(stderr, "%s %s %d %d\n", kCliProgressMark, qPrintable(FWhat), done,
                         FTotal);
            std::fflush(stderr);
            return;
        }
        if (!FShown)
            return;
        const int width = 40;
        // For 23 of 46 blocks this gives 23 * 40 / 46 = 20 marks; a total of 0 fills the bar
        // rather than dividing by zero.
        const int filled = FTotal > 0 ? done * width / FTotal : width;
        // The carriage return draws each step over the last one; the name is padded to six columns
        // so the bracket stays in place.
        std::fprintf(stderr, "\r%-6s [%s%s] %d/%d", qPrintable(FWhat),
                     QByteArray(filled, '#').constData(),
                     QByteArray(width - filled, '.').constData(), done, FTotal);
        std::fflush(stderr);
    }

private:
    QString FWhat;
    int FTotal;
    bool FForParent;
    bool FShown;
};

// Two lower-case hex digits, zero-padded: 10 gives "0a".
QString Hex2(int value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

// Status 5 when the images differ at offset k (not -1), named with the two bytes there.
bool Differs(int k, const std::vector<quint8>& a, const std::vector<quint8>& b,
             const QString& wording, TOutcome& outcome) {
    if (k < 0)
        return false;
    outcome.Exit = kCliDiffers;
    // The offset fills the first placeholder as at least three hex digits (k = 70 gives "046"),
    // and the bytes of a and b fill the other two in that order.
    outcome.Result =
        wording.arg(k, 3, 16, QLatin1Char('0')).arg(Hex2(a[size_t(k)]), Hex2(b[size_t(k)]));
    outcome.Json.insert(QStringLiteral("first_difference"), k);
    return true;
}

// The text of a read image, as the window's read builds it: the blocks of a read run from offset
// 0 without a gap, so it is the bytes up to the plan's end.
QByteArray MemoryFileBytes(int row, const std::vector<quint8>& image) {
    // The image must hold at least PlanEnd bytes of the read plan, which is how many are written
    // to the file.
    const int bytes = PlanEnd(ReadPlan(row));
    const QString text = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(image.data()), bytes).toHex().toUpper());
    return EncodeMemoryFile(text, TTextMark::None);
}

}  // namespace

bool TRunner::Ask(const QByteArray& request, QByteArray& reply, TOutcome& outcome,
                  bool honourStop) {
    // The signal is looked at only before a request goes out, so a transaction that has started
    // always runs to its end; with honourStop false the request is sent even after a stop signal.
    if (const int signal = StopSignal(); signal != 0 && honourStop) {
        outcome.Exit = kCliStopped;
        outcome.Result = QStringLiteral("stopped by signal %1").arg(signal);
        return false;
    }
    const TTransactionResult result = FTr.Transact(request);
    // Attempts are counted for every transaction, failed ones included.
    FAttempts += result.Attempts;
    switch (result.Status) {
        case TTransactionResult::TStatus::Answered:
            reply = result.Reply;
            return true;
        case TTransactionResult::TStatus::Exception:
            outcome.Json.insert(QStringLiteral("exception_code"), result.ExceptionCode);
            // A write that went out unanswered before the refusals may have been carried out:
            // the controller's last word does not say that it holds nothing.
            if (result.Unanswered > 0 && request.size() > 1 && quint8(request[1]) == 16) {
                outcome.Exit = kCliNoAnswer;
                outcome.Result = QStringLiteral(
                                     "no valid answer: %1 of %2 attempts went "
                                     "unanswered and may have been carried out, the "
                                     "others drew exception %3")
                                     .arg(result.Unanswered)
                                     .arg(result.Attempts)
                                     .arg(Hex2(result.ExceptionCode));
                return false;
            }
            outcome.Exit = kCliException;
            outcome.Result = QStringLiteral("exception %1").arg(Hex2(result.ExceptionCode));
            return false;
        case TTransactionResult::TStatus::NoAnswer:
            break;
    }
    // Reached only by NoAnswer, which breaks out of the switch.
    outcome.Exit = kCliNoAnswer;
    outcome.Result = QStringLiteral("no valid answer after %1 attempts").arg(result.Attempts);
    return false;
}

bool TRunner::ReadSweep(int row, std::vector<quint8>& image, TOutcome& outcome,
                        const std::vector<quint8>* expected) {
    // Left set when a link error ends the sweep, for its message.
    FInSweep = true;
    // The block count and the re-read count start again with each sweep, so Verify sees only the
    // re-reads of its own sweep.
    FBlocksDone = 0;
    FReadAgain = 0;
    const std::vector<TMemoryBlock> blocks = ReadPlan(row);
    // Marks the bytes the write plan covers; only these are compared with expected, so a byte that
    // is read but never written cannot cause a second read.
    std::vector<bool> written(kCliImageSize, false);
    if (expected != nullptr)
        for (const TMemoryBlock& b : WritePlan(row))
            std::fill(written.begin() + b.Offset, written.begin() + b.Offset + b.Length, true);
    // Called only when expected is given, since it dereferences it.
    const auto differs = [&](const TMemoryBlock& b) {
        for (int k = b.Offset; k < b.Offset + b.Length; ++k)
            if (written[size_t(k)] && image[size_t(k)] != (*expected)[size_t(k)])
                return true;
        return false;
    };
    const auto read = [&](const TMemoryBlock& b) {
        QByteArray reply;
        if (!Ask(BuildMemoryReadRequest(FSlave, b.Offset, b.Length), reply, outcome)) {
            outcome.Result += QStringLiteral(" (read block at offset %1)").arg(b.Offset);
            return false;
        }
        // The block's data starts at byte 3 of the reply; mid stops at the reply's end, so a short
        // reply leaves the rest of the block in image as it was.
        const QByteArray data = reply.mid(3, b.Length);
        std::copy(data.begin(), data.end(), image.begin() + b.Offset);
        return true;
    };
    TProgress progress(QStringLiteral("read"), int(blocks.size()));
    for (const TMemoryBlock& b : blocks) {
        if (!read(b))
            return false;
        // A reply repeated by a gateway and taken for this block shifts it, and every block after
        // it while the answers keep arriving behind the requests. A block that differs is read
        // again once the line has fallen quiet: then no repeat can stand in for its answer, and
        // the blocks after it are read on a settled line.
        if (expected != nullptr && differs(b)) {
            if (FTr.Remark)
                FTr.Remark(QStringLiteral("block at offset %1 differs: read again on a quiet line")
                               .arg(b.Offset));
            // The wait comes before the second read, so that a late repeat of an earlier answer
            // cannot be taken for this block.
            FTr.AwaitQuiet();
            ++FReadAgain;
            // A block is read again once at most; if it still differs, the difference is left for
            // Verify's comparison to report.
            if (!read(b))
                return false;
        }
        // A block read twice still counts as one step.
        progress.Step(++FBlocksDone);
    }
    // Cleared only when every block succeeded; any early return leaves the sweep marked as
    // running.
    FInSweep = false;
    return true;
}

bool TRunner::WriteSweep(int row, const std::vector<quint8>& image, TOutcome& outcome) {
    FInSweep = true;
    FBlocksDone = 0;
    const std::vector<TMemoryBlock> blocks = WritePlan(row);
    TProgress progress(QStringLiteral("write"), int(blocks.size()));
    for (const TMemoryBlock& b : blocks) {
        // The block's bytes come from image at its offset, so image must reach at least the end of
        // every write block.
        const QByteArray data(reinterpret_cast<const char*>(image.data()) + b.Offset, b.Length);
        QByteArray reply;
        if (!Ask(BuildMemoryWriteRequest(FSlave, b.Offset, data), reply, outcome)) {
            outcome.Result += QStringLiteral(" (write block at offset %1)").arg(b.Offset);
            return false;
        }
        progress.Step(++FBlocksDone);
    }
    FInSweep = false;
    // Reported only when every block was written.
    outcome.Json.insert(QStringLiteral("blocks_written"), int(blocks.size()));
    return true;
}

// Blocks are scanned in plan order, so the result is the first difference in that order; bytes
// outside every block are not compared.
int FirstDifference(const std::vector<TMemoryBlock>& blocks, const std::vector<quint8>& a,
                    const std::vector<quint8>& b) {
    for (const TMemoryBlock& block : blocks) {
        for (int k = block.Offset; k < block.Offset + block.Length; ++k) {
            if (a[size_t(k)] != b[size_t(k)])
                return k;
        }
    }
    return -1;
}

bool TRunner::Verify(int row, const std::vector<quint8>& image, TOutcome& outcome) {
    // A zero-filled image of full size, which the read sweep fills block by block.
    std::vector<quint8> memory(kCliImageSize, 0);
    if (!ReadSweep(row, memory, outcome, &image))
        return false;
    outcome.Json.insert(QStringLiteral("blocks_read_again"), FReadAgain);
    // Remark is optional and is called only when it is set.
    if (FReadAgain > 0 && FTr.Remark)
        FTr.Remark(
            QStringLiteral("verification: %1 blocks read again on a quiet line").arg(FReadAgain));
    const std::vector<TMemoryBlock> blocks = WritePlan(row);
    // Only the bytes of the write plan are compared: memory is what the controller holds, image is
    // the file.
    if (Differs(FirstDifference(blocks, memory, image), memory, image,
                QStringLiteral("differs at offset 0x%1: controller %2, file %3"), outcome))
        return false;
    // The sum of the write plan's block lengths: blocks of 64 and 32 bytes give 96.
    int compared = 0;
    for (const TMemoryBlock& b : blocks)
        compared += b.Length;
    outcome.Json.insert(QStringLiteral("bytes_verified"), compared);
    outcome.Lines << QStringLiteral("verified: %1 bytes equal").arg(compared);
    return true;
}

TOutcome RunCommand(const TPlan& plan, TRunner& runner) {
    TOutcome outcome;
    const QString& command = plan.Command;
    // Test, suffix, board and hour carry a built request; read, write and verify have none and go
    // to the sweeps below.
    if (!plan.Request.isEmpty()) {
        QByteArray reply;
        if (!runner.Ask(plan.Request, reply, outcome))
            return outcome;
        // Only test uses the reply's contents; the other single requests report the values they
        // wrote.
        if (command != QStringLiteral("test")) {
            outcome.Lines << QStringLiteral("%1 written: %2").arg(command, plan.Values);
            return outcome;
        }
        QJsonArray registers;
        QStringList line;
        // 44 big-endian registers from byte 3 of the reply, so the reply must have at least 91
        // bytes; bytes 0x01 0x2C give 300. Every eleventh register closes a line: " 0-10: ...",
        // "11-21: ...", "22-32: ...", "33-43: ...".
        for (int r = 0; r < 44; ++r) {
            const int value = (quint8(reply[3 + 2 * r]) << 8) | quint8(reply[4 + 2 * r]);
            registers.append(value);
            line << QString::number(value);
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
        std::vector<quint8> image(kCliImageSize, 0);
        // Without expected, the read sweep never reads a block again.
        if (!runner.ReadSweep(plan.MemoryRow, image, outcome))
            return outcome;
        // A reply delivered twice and taken for the next block shifts every block after it: a
        // second read would have to be shifted the same way to agree.
        if (plan.Verify) {
            std::vector<quint8> again(kCliImageSize, 0);
            // The second sweep sets the block count again, so a link lost during it reports its
            // own progress.
            if (!runner.ReadSweep(plan.MemoryRow, again, outcome))
                return outcome;
            // Both reads are compared over the read plan, not the write plan.
            if (Differs(FirstDifference(ReadPlan(plan.MemoryRow), image, again), image, again,
                        QStringLiteral("the two reads differ at offset 0x%1: %2, then %3"),
                        outcome))
                return outcome;
        }
        QString error;
        // The file is written only after the reads succeeded and agreed, so a failed read never
        // touches it.
        if (!SaveWhole(plan.File, MemoryFileBytes(plan.MemoryRow, image), false, error)) {
            outcome.Exit = kCliNotWritten;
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
    if (command == QStringLiteral("write")) {
        // A failed write returns before any verification; a successful one goes on to verify when
        // the plan asks for it.
        if (!runner.WriteSweep(plan.MemoryRow, plan.Image, outcome))
            return outcome;
        outcome.Lines << QStringLiteral("wrote %1").arg(plan.File);
    }
    if (command == QStringLiteral("verify") || plan.Verify)
        runner.Verify(plan.MemoryRow, plan.Image, outcome);
    return outcome;
}
