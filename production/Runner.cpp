/*
 * Carries out the memory and frame work of a run on one slave through the transaction layer FTr.
 * Ask is the single gate for every frame. It checks for a pending stop, sends the request, adds to
 * FAttempts and turns a failure into an exit code, a message and JSON fields in TOutcome.
 * WriteSweep sends the row's WritePlan blocks. ReadSweep reads its ReadPlan blocks and, when given
 * the expected image, reads a differing block once more after the line falls quiet. Verify runs
 * such a read sweep, then compares only the bytes the write plan covers. FInSweep, FBlocksDone and
 * FReadAgain are reset at the start of each sweep.
 */
#include "production/Runner.h"

#include "production/ProgramSteps.h"
#include "protocol/Frames.h"
#include "protocol/Transaction.h"

namespace {

QString Hex2(int value) {
    // Two lowercase hex digits with zero padding: 2 gives "02". A value above 0xFF gives more
    // digits.
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

}  // namespace

bool TRunner::Ask(const QByteArray& request, QByteArray& reply, TOutcome& outcome,
                  bool honourStop) {
    // A pending stop keeps the frame from being sent at all, but only when honourStop is set.
    if (const int signal = StopReason(); signal != 0 && honourStop) {
        outcome.Exit = kRunStopped;
        outcome.Result = QStringLiteral("stopped by signal %1").arg(signal);
        return false;
    }
    const TTransactionResult result = FTr.Transact(request);
    // FAttempts adds up the attempts of every transaction in the run, including resent frames.
    FAttempts += result.Attempts;
    switch (result.Status) {
        case TTransactionResult::TStatus::Answered:
            reply = result.Reply;
            return true;
        case TTransactionResult::TStatus::Exception:
            // The exception code goes into the JSON whichever exit is chosen below.
            outcome.Json.insert(QStringLiteral("exception_code"), result.ExceptionCode);
            // A write that went out unanswered before the refusals may have been carried out:
            // the controller's last word does not say that it holds nothing.
            if (result.Unanswered > 0 && request.size() > 1 && quint8(request[1]) == 16) {
                outcome.Exit = kRunNoAnswer;
                outcome.Result = QStringLiteral(
                                     "no valid answer: %1 of %2 attempts went "
                                     "unanswered and may have been carried out, the "
                                     "others drew exception %3")
                                     .arg(result.Unanswered)
                                     .arg(result.Attempts)
                                     .arg(Hex2(result.ExceptionCode));
                return false;
            }
            outcome.Exit = kRunException;
            outcome.Result = QStringLiteral("exception %1").arg(Hex2(result.ExceptionCode));
            return false;
        case TTransactionResult::TStatus::NoAnswer:
            break;
    }
    // A NoAnswer status leaves the switch and ends here.
    outcome.Exit = kRunNoAnswer;
    outcome.Result = QStringLiteral("no valid answer after %1 attempts").arg(result.Attempts);
    return false;
}

bool TRunner::ReadSweep(int row, std::vector<quint8>& image, TOutcome& outcome,
                        const std::vector<quint8>* expected) {
    // Left set when a link error ends the sweep, for its message.
    FInSweep = true;
    FBlocksDone = 0;
    FReadAgain = 0;
    const std::vector<TMemoryBlock> blocks = ReadPlan(row);
    // Only the bytes the write plan covers are marked. A byte that is read but never written
    // cannot trigger a second read.
    std::vector<bool> written(kImageSize, false);
    if (expected != nullptr)
        for (const TMemoryBlock& b : WritePlan(row))
            std::fill(written.begin() + b.Offset, written.begin() + b.Offset + b.Length, true);
    const auto differs = [&](const TMemoryBlock& b) {
        for (int k = b.Offset; k < b.Offset + b.Length; ++k)
            if (written[size_t(k)] && image[size_t(k)] != (*expected)[size_t(k)])
                return true;
        return false;
    };
    const auto read = [&](const TMemoryBlock& b) {
        QByteArray reply;
        if (!Ask(BuildMemoryReadRequest(FSlave, b.Offset, b.Length), reply, outcome)) {
            // The block's offset is added to Ask's message, so a failure names the block where the
            // sweep stopped.
            outcome.Result += QStringLiteral(" (read block at offset %1)").arg(b.Offset);
            return false;
        }
        // The data starts after the first three bytes of the reply. A short reply leaves the rest
        // of the block as it was.
        const QByteArray data = reply.mid(3, b.Length);
        std::copy(data.begin(), data.end(), image.begin() + b.Offset);
        return true;
    };
    Report(QStringLiteral("read"), 0, int(blocks.size()));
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
            // The block is read again once, after the line is quiet. Its second reading is not
            // compared here; Verify's comparison judges what remains.
            FTr.AwaitQuiet();
            ++FReadAgain;
            if (!read(b))
                return false;
        }
        Report(QStringLiteral("read"), ++FBlocksDone, int(blocks.size()));
    }
    FInSweep = false;
    return true;
}

bool TRunner::WriteSweep(int row, const std::vector<quint8>& image, TOutcome& outcome) {
    FInSweep = true;
    FBlocksDone = 0;
    const std::vector<TMemoryBlock> blocks = WritePlan(row);
    Report(QStringLiteral("write"), 0, int(blocks.size()));
    for (const TMemoryBlock& b : blocks) {
        // The data is copied from the image at the block's offset. The image must reach offset +
        // length, which kImageSize guarantees for a loaded image.
        const QByteArray data(reinterpret_cast<const char*>(image.data()) + b.Offset, b.Length);
        QByteArray reply;
        if (!Ask(BuildMemoryWriteRequest(FSlave, b.Offset, data), reply, outcome)) {
            outcome.Result += QStringLiteral(" (write block at offset %1)").arg(b.Offset);
            return false;
        }
        Report(QStringLiteral("write"), ++FBlocksDone, int(blocks.size()));
    }
    FInSweep = false;
    // blocks_written is set only when every block was answered.
    outcome.Json.insert(QStringLiteral("blocks_written"), int(blocks.size()));
    return true;
}

bool Differs(int k, const std::vector<quint8>& a, const std::vector<quint8>& b,
             const QString& wording, TOutcome& outcome) {
    // A negative k means no difference was found, and the outcome is left untouched.
    if (k < 0)
        return false;
    outcome.Exit = kRunDiffers;
    // The offset is written as three hex digits. An example: "differs at offset 0x01a: controller
    // 3f, file 40".
    outcome.Result =
        wording.arg(k, 3, 16, QLatin1Char('0')).arg(Hex2(a[size_t(k)]), Hex2(b[size_t(k)]));
    outcome.Json.insert(QStringLiteral("first_difference"), k);
    return true;
}

// Blocks are scanned in plan order, so the first difference found is the first by plan order, not
// by offset. The result is −1 when all the bytes are equal.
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
    // The controller's memory is read over a zero image. The expected image is passed in so that
    // differing blocks are read again.
    std::vector<quint8> memory(kImageSize, 0);
    if (!ReadSweep(row, memory, outcome, &image))
        return false;
    outcome.Json.insert(QStringLiteral("blocks_read_again"), FReadAgain);
    if (FReadAgain > 0 && FTr.Remark)
        FTr.Remark(
            QStringLiteral("verification: %1 blocks read again on a quiet line").arg(FReadAgain));
    const std::vector<TMemoryBlock> blocks = WritePlan(row);
    // Only the bytes of the write plan are compared; other bytes read back are ignored.
    if (Differs(FirstDifference(blocks, memory, image), memory, image,
                QStringLiteral("differs at offset 0x%1: controller %2, file %3"), outcome))
        return false;
    int compared = 0;
    // The count is the sum of the write plan's block lengths, the figure reported as verified.
    for (const TMemoryBlock& b : blocks)
        compared += b.Length;
    outcome.Json.insert(QStringLiteral("bytes_verified"), compared);
    outcome.Lines << QStringLiteral("verified: %1 bytes equal").arg(compared);
    return true;
}
