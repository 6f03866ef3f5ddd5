/*
 * Matches each reply to the requests sent, in order. ReplyCanAnswer judges whether a reply fits
 * one request's shape; Sent appends every frame; Settle matches a reply to the oldest fitting
 * request sent before it began and removes that one and all older ones, flagging a later different
 * frame that also fits.
 */
#include "operations/RequestLedger.h"

namespace {

constexpr quint8 kException = 0x80;
constexpr int kCommTestFunction = 4;

quint8 At(const QByteArray& bytes, int i) {
    return quint8(bytes[i]);
}

}  // namespace

bool ReplyCanAnswer(const QByteArray& request, const QByteArray& reply) {
    if (request.size() < 8 || reply.size() < 5 || At(reply, 0) != At(request, 0))
        return false;
    const quint8 function = At(request, 1);
    // An exception reply carries slave, function, code and two trailing bytes, so five bytes.
    if (At(reply, 1) == (function | kException))
        return reply.size() == 5;
    if (At(reply, 1) != function)
        return false;
    switch (function) {
        case 3:
        case 4: {
            // Ten registers asked for: byte count 20, reply 25 bytes.
            const int bytes = 2 * ((At(request, 4) << 8) | At(request, 5));
            return At(reply, 2) == bytes && reply.size() == 5 + bytes;
        }
        case 16:
            // Bytes 2 to 5 echo start address and register count.
            return reply.size() == 8 && reply.mid(2, 4) == request.mid(2, 4);
        default:
            return false;
    }
}

void TRequestLedger::Sent(const QByteArray& frame) {
    FOpen.push_back({FNextSeq++, frame});
    if (FOpen.size() > kLimit)
        FOpen.pop_front();
}

TRequestLedger::TSettled TRequestLedger::Settle(const QByteArray& reply, qint64 sentBefore) {
    TSettled settled;
    auto it = FOpen.begin();
    while (it != FOpen.end() && it->Seq < sentBefore && !ReplyCanAnswer(it->Frame, reply))
        ++it;
    if (it == FOpen.end() || it->Seq >= sentBefore)
        return settled;
    settled.Found = true;
    settled.Seq = it->Seq;
    settled.Request = it->Frame;
    FOpen.erase(FOpen.begin(), it + 1);
    for (const TOpen& later : FOpen) {
        // A repeated identical frame is not ambiguous, since either answer means the same.
        if (later.Seq < sentBefore && later.Frame != settled.Request &&
            ReplyCanAnswer(later.Frame, reply))
            settled.Ambiguous = true;
    }
    return settled;
}

bool TRequestLedger::AnyOpenBesidesTests() const {
    for (const TOpen& open : FOpen) {
        // A frame too short to carry a function counts as open.
        if (open.Frame.size() < 2 || At(open.Frame, 1) != kCommTestFunction)
            return true;
    }
    return false;
}
