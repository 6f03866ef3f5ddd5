#pragma once

#include <QString>
#include <QtGlobal>

// A suffix, board suffix or hour write waits for its reply. The controller answers within a few
// hundred milliseconds; a mark that has waited a full retry period (20 ticks of the 50 ms timer,
// about one second) without any reply ends with the write's error message: the operator learns
// that the write was not confirmed, and a later reply is never taken for its result.
inline constexpr qint32 kPendingMarkLifeTicks = 20;

// Sets one of the three marks of the operation state and starts its lifetime afresh.
void MarkPending(bool& mark);

// True while any of the three marks is set.
bool AnyWritePending();

// The kind of write that waited for its reply.
enum class TPendingWrite { None, Suffix, Hour };

// Clears the three marks and returns the kind of write that waited: a suffix or board suffix
// write before an hour write, as their messages are chosen.
TPendingWrite EndPendingWrites();

// The box text of a write's result: "... 쓰기 완료!!" when done, else "... 쓰기 에러 발생!!".
QString WriteResultText(TPendingWrite write, bool done);
