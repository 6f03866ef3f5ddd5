/*
 * Chooses the faults of one simulated reply. FaultsFor turns each periodic option into a fault
 * when the reply number is a multiple of its period, and AddRandomFault may set one more field, of
 * one kind drawn from the allowed set, in the TFaults it is given.
 */
#include "sim/Faults.h"

namespace {

// A period of 0 or below never fires; every 3 fires on replies 3, 6, 9.
bool Due(int every, quint64 n) {
    return every > 0 && n % quint64(every) == 0;
}

}  // namespace

TFaults FaultsFor(const TFaultOptions& options, quint64 replyNumber, QRandomGenerator& random) {
    TFaults faults;
    faults.Drop = Due(options.DropEvery, replyNumber);
    faults.Corrupt = Due(options.CorruptEvery, replyNumber);
    // An exception also needs a nonzero code to come due.
    faults.Exception = options.ExceptionCode != 0 && Due(options.ExceptionEvery, replyNumber);
    if (options.SplitMs > 0 && Due(options.SplitEvery, replyNumber))
        faults.SplitMs = options.SplitMs;
    faults.Hold = Due(options.MergeEvery, replyNumber);
    faults.Garbage = Due(options.GarbageEvery, replyNumber);
    faults.Truncate = Due(options.TruncateEvery, replyNumber);
    faults.WrongSlave = Due(options.WrongSlaveEvery, replyNumber);
    faults.WrongFunction = Due(options.WrongFunctionEvery, replyNumber);
    if (options.LateMs > 0 && Due(options.LateEvery, replyNumber))
        faults.LateMs = options.LateMs;
    // With DuplicateMs at -1 the delay is drawn from 0 to kLongestDuplicateMs, the only draw this
    // function makes.
    if (Due(options.DuplicateEvery, replyNumber))
        faults.DuplicateMs = options.DuplicateMs >= 0
                                 ? options.DuplicateMs
                                 : int(random.bounded(kLongestDuplicateMs + 1));
    return faults;
}

void AddRandomFault(const TFaultOptions& options, QRandomGenerator& random, TFaults& faults) {
    const quint32 kinds = options.RandomKinds & kAllFaultKinds;
    // No fault when the percentage is 0 or below, no allowed kind is set, or the draw from 0 to 99
    // reaches it: 30 lets draws 0 to 29 through.
    if (options.RandomPercent <= 0 || kinds == 0 ||
        int(random.bounded(100)) >= options.RandomPercent)
        return;
    // Counts down through the set bits: kinds 0b1010 (corrupt, split) with chosen 1 passes bit 2
    // and stops at bit 8, split.
    int chosen = int(random.bounded(qPopulationCount(kinds)));
    quint32 kind = 0;
    for (quint32 bit = 1; bit <= kinds; bit <<= 1) {
        if ((kinds & bit) != 0 && chosen-- == 0) {
            kind = bit;
            break;
        }
    }
    switch (kind) {
        case kDrop:
            faults.Drop = true;
            break;
        case kCorrupt:
            faults.Corrupt = true;
            break;
        case kException:
            faults.Exception = true;
            break;
        case kSplit:
            // Within the master's receive window as often as beyond it.
            faults.SplitMs = 20 + int(random.bounded(300));
            break;
        case kMerge:
            faults.Hold = true;
            break;
        case kGarbage:
            faults.Garbage = true;
            break;
        case kTruncate:
            faults.Truncate = true;
            break;
        case kWrongSlave:
            faults.WrongSlave = true;
            break;
        case kWrongFunction:
            faults.WrongFunction = true;
            break;
        case kLate:
            // Later than the master's retry period of about a second.
            faults.LateMs = 1100 + int(random.bounded(1400));
            break;
        case kDuplicate:
            faults.DuplicateMs = int(random.bounded(kLongestDuplicateMs + 1));
            break;
        default:
            break;
    }
}
