#include "operations/PendingMarks.h"

#include "app/ErrorBox.h"
#include "app/Main.h"
#include "app/NumConv.h"
#include "operations/OperationState.h"
#include "protocol/Frames.h"

void MarkPending(bool& mark) {
    mark = true;
    OpState.PendingMarkTicks = 0;
    // The write's request is the next one sent.
    OpState.PendingMarkSeq = OpState.Requests.NextSeq();
}

bool AnyWritePending() {
    return OpState.SuffixWritePending || OpState.BoardSuffixWritePending ||
           OpState.HourWritePending;
}

TPendingWrite EndPendingWrites() {
    const TPendingWrite write = OpState.SuffixWritePending || OpState.BoardSuffixWritePending
                                    ? TPendingWrite::Suffix
                                : OpState.HourWritePending ? TPendingWrite::Hour
                                                           : TPendingWrite::None;
    OpState.SuffixWritePending = false;
    OpState.BoardSuffixWritePending = false;
    OpState.HourWritePending = false;
    OpState.PendingMarkTicks = 0;
    return write;
}

QString WriteResultText(TPendingWrite write, bool done) {
    if (write == TPendingWrite::Hour)
        return done ? QStringLiteral("Hour 쓰기 완료!!") : QStringLiteral("Hour 쓰기 에러 발생!!");
    return done ? QStringLiteral("Suffix 쓰기 완료!!") : QStringLiteral("Suffix 쓰기 에러 발생!!");
}

bool TFMmain::ExpirePendingMarks() {
    if (!AnyWritePending()) {
        OpState.PendingMarkTicks = 0;
        return false;
    }
    if (OpState.PendingMarkTicks < kPendingMarkLifeTicks)
        ++OpState.PendingMarkTicks;
    // Bytes that are being collected are the awaited reply, however late: it is handled first.
    if (OpState.PendingMarkTicks < kPendingMarkLifeTicks || OpState.RcvActive)
        return false;
    // The write ends before anything can open a box (a failed send shows one too): ticks handled
    // while one is open find nothing waiting.
    const TPendingWrite write = EndPendingWrites();
    // The write's request stays open: its echo may still come, and would be taken for the next
    // write of the same kind, whose echo is the same. A communication test settles the line, as
    // its answer can only come after every earlier one.
    if (IsLinkOpen() && OpState.Requests.AnyOpenBesidesTests())
        TXCommand(BuildCommTestRequest(SlaveIdFromText(ED_Addr->text())));
    ShowPlainMessage(WriteResultText(write, false));
    return true;
}
