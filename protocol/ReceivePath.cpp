#include "protocol/ReceivePath.h"

#include "app/ErrorBox.h"
#include "app/Main.h"
#include "app/NumConv.h"
#include "link/ClientSocket.h"
#include "link/ComPort.h"
#include "operations/MemoryCopyPlan.h"
#include "operations/OperationState.h"
#include "operations/PendingMarks.h"
#include "protocol/CRC16.h"
#include "protocol/HexDisplay.h"
#include "protocol/Qb_lib02.h"
#include "widgets/SCLED.h"

namespace {

QByteArray BytesFromHexPairs(const QString& hex) {
    const qsizetype count = hex.size() / 2;
    QByteArray bytes(count, '\0');
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = char(HexStrToByte(hex.mid(2 * i, 2)));
    return bytes;
}

}  // namespace

TReplyText DecodeSerialReply(const QString& rcvStr) {
    TReplyText reply;
    reply.MonitorLine = OneSpaceHexDisplayText(rcvStr);
    reply.Bytes = BytesFromHexPairs(HexDisplayText(rcvStr));
    return reply;
}

TReplyText DecodeLanReply(const QString& rcvStr) {
    TReplyText reply;
    reply.Bytes = BytesFromHexPairs(rcvStr);
    reply.MonitorLine.reserve(reply.Bytes.size() * 3);
    for (qsizetype i = 0; i < reply.Bytes.size(); ++i) {
        reply.MonitorLine += rcvStr.mid(2 * i, 2);
        reply.MonitorLine += u' ';
    }
    return reply;
}

namespace {

// A reply begins with its first byte: only requests sent before that can have brought it.
void AppendToReply(const QString& text) {
    if (OpState.RcvStr.isEmpty() && !text.isEmpty())
        OpState.RcvFirstSeq = OpState.Requests.NextSeq();
    OpState.RcvStr += text;
}

}  // namespace

void TFMmain::ComPort1RxChar(int) {
    if (ComPort1->InputCount() == 0)
        return;
    WakeTicks();
    TakeSerialBytes();
}

void TFMmain::TakeSerialBytes() {
    // The first chunk of a serial reply starts its window; later chunks keep it open only until
    // the line has been quiet for a moment.
    if (!OpState.RcvActive) {
        OpState.RcvIdleTicks = kReplyWindowTicks;
        OpState.RcvActive = true;
        OpState.RcvTicks = 0;
    }
    OpState.RcvQuietTicks = 0;
    QString chunk;
    ComPort1->ReadStr(chunk, ComPort1->InputCount());
    AppendToReply(chunk);
}

void TFMmain::ClientRead() {
    WakeTicks();
    // On the LAN every read event restarts the window, even one that brings no bytes.
    OpState.RcvIdleTicks = kReplyWindowTicks;
    OpState.RcvActive = true;
    const QByteArray bytes = Client->Socket()->ReceiveText();
    QString hex;
    hex.reserve(bytes.size() * 2);
    for (char b : bytes)
        hex += ByteToHexStr(quint8(b));
    AppendToReply(hex);
}

void TFMmain::TakeWaitingBytes() {
    // Bytes that have arrived but whose notification has not been handled yet came before the
    // request about to be sent: they are collected now, so that they are never taken for its
    // answer (a reply delivered twice, a late answer). A failure to read is left to the
    // notification that follows.
    try {
        if (RGChoice->ItemIndex() == 0) {
            if (ComPort1->Connected() && ComPort1->InputCount() > 0)
                TakeSerialBytes();
        } else if (Client->Active() && Client->Socket()->ReceiveLength() > 0) {
            ClientRead();
        }
    } catch (...) {
    }
}

void TFMmain::Timer10Timer() {
    if (OpState.RcvActive) {
        const bool serial = RGChoice->ItemIndex() == 0;
        if (serial) {
            OpState.RcvQuietTicks = qMin(OpState.RcvQuietTicks + 1, kReplyLongestTicks);
            OpState.RcvTicks = qMin(OpState.RcvTicks + 1, kReplyLongestTicks);
        }
        if (OpState.RcvIdleTicks > 0) {
            --OpState.RcvIdleTicks;
        } else if (!serial || OpState.RcvQuietTicks >= kReplyQuietTicks ||
                   OpState.RcvTicks >= kReplyLongestTicks) {
            LED_RX->Animate(3, 50, 2, 0, 0, 0);
            OpState.RcvActive = false;
            RCVDataHandle();
        }
    }
    UpdateMemoryButtons();
    SlowTicksWhenIdle();
}

void TFMmain::RCVDataHandle() {
    const TReplyText reply = RGChoice->ItemIndex() == 0 ? DecodeSerialReply(OpState.RcvStr)
                                                        : DecodeLanReply(OpState.RcvStr);
    Mm_RX->appendPlainText(reply.MonitorLine);

    const int replySlave = reply.Bytes.isEmpty() ? 0 : quint8(reply.Bytes[0]);
    // The full integer is compared: a slave ID setting outside 0..255 never matches. A setting
    // that is not a number ends the handling here, and the reply stays to be completed.
    const bool fromSlave = replySlave == StrToInt(ED_Addr->text());
    // The reply leaves the shared state before anything it leads to can open a box, whose event
    // loop goes on collecting: bytes that arrive while the box is open begin the next reply, with
    // their own first request, instead of being glued to this one.
    const qint64 firstSeq = OpState.RcvFirstSeq;
    OpState.RcvStr.clear();
    if (fromSlave && Check_CRC16(AsBytes(reply.Bytes))) {
        DispatchReply(reply.Bytes, firstSeq);
        return;
    }
    if (fromSlave)
        OpState.ResendFlag = true;
    // Whatever the write's answer was, it will not come any more.
    EndPendingWrites();
}

void TFMmain::DispatchReply(const QByteArray& reply, qint64 firstSeq) {
    const quint8 function = reply.size() > 1 ? quint8(reply[1]) : 0;
    const TRequestLedger::TSettled settled = OpState.Requests.Settle(reply, firstSeq);
    if (!AnyWritePending()) {
        if (OpState.MemoryJobActive)
            SweepReply(settled, reply);
        return;
    }
    // A pending write takes the reply unless it answers a request sent before the write: that
    // one came first, and the write's own answer may still follow. Success is the write's own
    // answer; anything else means that answer will not come.
    // An earlier write of the same kind gives the same echo, and the controller answers in
    // order: the echo is that earlier write's, however late, and says nothing of this one.
    const bool own = settled.Found && settled.Seq == OpState.PendingMarkSeq;
    const bool earlier = settled.Found && !own && settled.Seq < OpState.PendingMarkSeq;
    if (earlier) {
        if (OpState.MemoryJobActive)
            SweepReply(settled, reply);
        return;
    }
    // The write ends, and a reply to a request sent after it (that request's answer as well)
    // goes to the sweep, before the result box opens: the ticks and replies handled while the
    // operator reads it find the write over and the sweep on its next step.
    const TPendingWrite write = EndPendingWrites();
    if (settled.Found && !own && OpState.MemoryJobActive)
        SweepReply(settled, reply);
    ShowPlainMessage(WriteResultText(write, function == 16 && own));
}

void TFMmain::BT_RXClearClick() {
    Mm_RX->clear();
}
