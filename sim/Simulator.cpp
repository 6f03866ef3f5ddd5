/*
 * Loads an optional memory image, opens the TCP and pseudo-terminal links with the same pacing,
 * and answers the frames the links pass up. HandleFrame checks each frame's CRC and slave address,
 * counts the requests addressed to this slave, and asks the fault plan what to do with each. Reply
 * then applies the chosen faults to the reply in a fixed order and queues it on the link it came
 * from. Save writes the memory image and the record state, and Log and Print put every event on
 * stdout.
 */
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTime>
#include <cstdio>

#include "sim/SimLinks.h"

namespace {

// Between two replies of a controller that has requests waiting; longer than the master's receive
// window, as a busy controller's is.
constexpr qint64 kTurnaroundMs = 150;

// Accepts both letter cases, as QByteArray::fromHex does; anything outside ASCII hex is rejected.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Any early return leaves the old file untouched, because QSaveFile discards a write that is never
// committed.
bool WriteFileAtomically(const QString& fileName, const QByteArray& content) {
    // Written beside the old file and renamed over it: a reader never sees half a file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    return file.commit();
}

}  // namespace

// The generator is seeded from the options, so the same seed gives the same run of random faults
// and random truncation and noise.
TSimulator::TSimulator(const TSimOptions& options)
    : FOptions(options), FMemory(DefaultMemory(options.Fill)), FRandom(options.Faults.RandomSeed) {}

TSimulator::~TSimulator() = default;

// The image is loaded before any link opens, so a bad image stops the start with no port open.
// Pacing is set before Listen and Open so that the very first frame is already paced. The LISTEN
// and PTY lines come only after every requested link is open, and READY comes last, so a starter
// that waits for READY can read both. With port 0, Port() reports the port that was actually
// chosen.
bool TSimulator::Start(QString* error) {
    if (!LoadImage(error))
        return false;
    if (FOptions.Tcp) {
        FTcp = std::make_unique<TTcpLink>(*this);
        FTcp->SetPacing(FOptions.LineBaud, FOptions.LineParity, FOptions.ChunkMs);
        if (!FTcp->Listen(quint16(FOptions.TcpPort), error))
            return false;
    }
    if (FOptions.Pty) {
        FPty = std::make_unique<TPtyLink>(*this);
        FPty->SetPacing(FOptions.LineBaud, FOptions.LineParity, FOptions.ChunkMs);
        if (!FPty->Open(error))
            return false;
    }
    if (FTcp)
        Print(QStringLiteral("LISTEN tcp 127.0.0.1:%1").arg(FTcp->Port()));
    if (FPty)
        Print(QStringLiteral("PTY %1").arg(FPty->Path()));
    Log(QStringLiteral("sim"), QStringLiteral("-- slave %1 ready").arg(FOptions.Slave));
    Print(QStringLiteral("READY"));
    return true;
}

// No image option, or a file that does not exist yet, is not an error: the memory keeps its fresh
// fill.
bool TSimulator::LoadImage(QString* error) {
    if (FOptions.ImageFile.isEmpty())
        return true;
    QFile file(FOptions.ImageFile);
    if (!file.exists()) {
        Log(QStringLiteral("sim"),
            QStringLiteral("-- no image %1 yet; it is written at exit").arg(FOptions.ImageFile));
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the image %1: %2")
                     .arg(FOptions.ImageFile, file.errorString());
        return false;
    }
    // The memory file format: hex pairs from offset 0 on. Line breaks and blanks that an editor
    // may have added are allowed; anything else means the file is not an image.
    QByteArray digits;
    // Example: "0A 0b\n" gives the digits "0A0b"; a 'G' or a ',' fails the whole load.
    for (const char c : file.readAll()) {
        if (IsHexDigit(c))
            digits.append(c);
        else if (!QChar::isSpace(uchar(c))) {
            *error = QStringLiteral("the image %1 holds a character that is not a hex digit")
                         .arg(FOptions.ImageFile);
            return false;
        }
    }
    // Example: "ABC" holds three digits and is refused. A full image holds exactly 2 * kWindowSize
    // digits.
    if (digits.size() % 2 != 0 || digits.size() > 2 * kWindowSize) {
        *error = QStringLiteral(
                     "the image %1 holds %2 hex digits; an image is an even number of "
                     "them, at most %3")
                     .arg(FOptions.ImageFile)
                     .arg(digits.size())
                     .arg(2 * kWindowSize);
        return false;
    }
    const QByteArray bytes = QByteArray::fromHex(digits);
    // Only the first bytes.size() bytes are overwritten and the window keeps its length, so a
    // short image leaves the rest of the fresh fill in place. Example: "0A0B" sets offsets 0 and 1
    // only.
    FMemory.Window.replace(0, bytes.size(), bytes);
    Log(QStringLiteral("sim"),
        QStringLiteral("-- image %1: %2 bytes loaded").arg(FOptions.ImageFile).arg(bytes.size()));
    return true;
}

// Both files are written before the results are combined; `SaveImage() && SaveState()` would skip
// the state file whenever the image failed.
bool TSimulator::Save() {
    const bool image = SaveImage();
    const bool state = SaveState();
    return image && state;
}

bool TSimulator::SaveImage() {
    if (FOptions.ImageFile.isEmpty())
        return true;
    // The memory file format, so that Quorrin can open it: upper-case hex, no line terminator.
    if (WriteFileAtomically(FOptions.ImageFile, FMemory.Window.toHex().toUpper()))
        return true;
    Log(QStringLiteral("sim"),
        QStringLiteral("-- cannot write the image %1").arg(FOptions.ImageFile));
    return false;
}

bool TSimulator::SaveState() {
    if (FOptions.StateFile.isEmpty())
        return true;
    QJsonObject records;
    // Each key is written as four upper-case hex digits, zero-padded. Example: key 0x1a becomes
    // "001A".
    for (auto it = FMemory.Records.cbegin(); it != FMemory.Records.cend(); ++it)
        records.insert(QStringLiteral("%1").arg(it.key(), 4, 16, QLatin1Char('0')).toUpper(),
                       QString::fromLatin1(it.value().toHex().toUpper()));
    QJsonObject state;
    state.insert(QStringLiteral("slave"), FOptions.Slave);
    // QJsonObject holds no unsigned 64-bit value, so the count is stored as qint64.
    state.insert(QStringLiteral("requests"), qint64(FRequests));
    state.insert(QStringLiteral("records"), records);
    if (WriteFileAtomically(FOptions.StateFile, QJsonDocument(state).toJson()))
        return true;
    Log(QStringLiteral("sim"),
        QStringLiteral("-- cannot write the state file %1").arg(FOptions.StateFile));
    return false;
}

// Every frame is logged before it is checked, bad ones included.
void TSimulator::HandleFrame(TSimLink& link, const QByteArray& frame) {
    Log(link.Name(), QStringLiteral("RX ") + HexBytes(frame));
    if (!CrcValid(frame)) {
        Log(link.Name(), QStringLiteral("-- bad CRC or no frame; ignored"));
        return;
    }
    const quint8 slave = quint8(frame[0]);
    // A broadcast is carried out but not counted, and no fault applies to it.
    if (slave == 0) {
        // A broadcast is carried out by every slave and answered by none.
        const TAnswer answer = AnswerRequest(FMemory, frame);
        Log(link.Name(), QStringLiteral("-- broadcast, no reply: ") + answer.Note);
        if (answer.RecordStored)
            SaveState();
        return;
    }
    // Frames for other slaves are neither counted nor answered.
    if (slave != FOptions.Slave) {
        Log(link.Name(), QStringLiteral("-- for slave %1; ignored").arg(slave));
        return;
    }
    // The count rises before the stop check, so with StopAfter 3 requests 1 and 2 are answered and
    // request 3 ends the run.
    const quint64 number = ++FRequests;
    if (FOptions.Faults.StopAfter > 0 && number >= quint64(FOptions.Faults.StopAfter)) {
        // The controller goes away in the middle of the conversation: no reply, and the links
        // close as the simulator ends.
        Log(link.Name(), QStringLiteral("-- request %1: stopping, every link closes").arg(number));
        // The event loop ends, and main then saves and prints EXIT.
        QCoreApplication::quit();
        return;
    }
    // The planned faults for this request number come first; a random fault may then be added on
    // top.
    TFaults faults = FaultsFor(FOptions.Faults, number, FRandom);
    AddRandomFault(FOptions.Faults, FRandom, faults);
    TAnswer answer;
    if (faults.Exception) {
        // A random exception without a code of its own is a server device failure.
        const int code = FOptions.Faults.ExceptionCode != 0 ? FOptions.Faults.ExceptionCode : 4;
        // The request is not carried out, so the memory stays as it was.
        answer.Reply = ExceptionReply(slave, quint8(frame[1]), quint8(code));
        answer.Note = QStringLiteral("request %1: exception %2 injected; not carried out")
                          .arg(number)
                          .arg(code, 2, 16, QLatin1Char('0'));
    } else {
        answer = AnswerRequest(FMemory, frame);
        answer.Note = QStringLiteral("request %1: ").arg(number) + answer.Note;
    }
    Log(link.Name(), QStringLiteral("-- ") + answer.Note);
    if (answer.RecordStored)
        SaveState();
    Reply(link, answer, faults, number);
}

// The faults are applied in a fixed order: function code, slave, truncation, corruption, drop,
// hold or merge, noise, then timing, split and duplicate. Because truncation comes before
// corruption, corruption flips the last byte that is left, which need not be a CRC byte.
void TSimulator::Reply(TSimLink& link, const TAnswer& answer, const TFaults& faults,
                       quint64 number) {
    QByteArray reply = answer.Reply;
    if (faults.WrongFunction) {
        // Another function code, and a checksum that fits it: only the code is wrong.
        reply[1] = char(quint8(reply[1]) == 0x05 ? 0x06 : 0x05);
        // The two old CRC bytes are dropped and a new CRC is computed over the changed frame.
        reply = WithCrc(reply.chopped(2));
        Log(link.Name(), QStringLiteral("-- reply %1: function code changed").arg(number));
    }
    if (faults.WrongSlave) {
        // The address always changes and stays within 1 to 247. Examples: 1 becomes 2, 247 becomes
        // 1, and 250 becomes 4.
        reply[0] = char(quint8(reply[0]) % 247 + 1);
        reply = WithCrc(reply.chopped(2));
        Log(link.Name(),
            QStringLiteral("-- reply %1: sent as slave %2").arg(number).arg(quint8(reply[0])));
    }
    // bounded(n - 1) yields 0 to n - 2, so the cut is 1 to n - 1 and at least one byte stays.
    // Example: a 7-byte reply loses 1 to 6 bytes.
    if (faults.Truncate && reply.size() > 1) {
        const int cut = 1 + int(FRandom.bounded(int(reply.size()) - 1));
        reply.chop(cut);
        Log(link.Name(), QStringLiteral("-- reply %1: last %2 bytes cut off").arg(number).arg(cut));
    }
    if (faults.Corrupt) {
        reply[reply.size() - 1] = char(~quint8(reply[reply.size() - 1]));
        Log(link.Name(), QStringLiteral("-- reply %1: CRC corrupted").arg(number));
    }
    // A held reply is left on the link, and goes out with the next reply that is sent.
    if (faults.Drop) {
        Log(link.Name(), QStringLiteral("-- reply %1: dropped").arg(number));
        return;
    }
    // The merge is never applied twice in a row: the current reply goes out with the held one even
    // when it was chosen to be held itself.
    if (link.Holding()) {
        reply.prepend(link.TakeHeld());
        Log(link.Name(), QStringLiteral("-- reply %1: goes out with the held one").arg(number));
    } else if (faults.Hold) {
        link.Hold(reply);
        Log(link.Name(), QStringLiteral("-- reply %1: held for the next reply").arg(number));
        return;
    }
    // Each side gets its own 1 to 6 random bytes, drawn separately.
    if (faults.Garbage) {
        const auto noise = [this] {
            QByteArray bytes(1 + int(FRandom.bounded(6)), '\0');
            for (char& b : bytes)
                b = char(FRandom.bounded(256));
            return bytes;
        };
        reply = noise() + reply + noise();
        Log(link.Name(), QStringLiteral("-- reply %1: noise before and after").arg(number));
    }
    if (faults.LateMs > 0)
        Log(link.Name(), QStringLiteral("-- reply %1: %2 ms late").arg(number).arg(faults.LateMs));
    // The controller's own processing time, then the faults' delays.
    double due = link.Now() + FOptions.TurnaroundMs + FOptions.Faults.DelayMs + faults.LateMs;
    // A controller still busy with an earlier reply takes this request after it, with its usual
    // turnaround: the replies do not run together into one.
    if (link.Busy())
        due = qMax(due, link.LastDue() + kTurnaroundMs);
    // Example: a 7-byte reply goes out as 3 bytes at due and 4 bytes at due + SplitMs.
    if (faults.SplitMs > 0 && reply.size() > 1) {
        const qsizetype half = reply.size() / 2;
        Log(link.Name(), QStringLiteral("-- reply %1: split, second part %2 ms later")
                             .arg(number)
                             .arg(faults.SplitMs));
        link.QueueAt(reply.left(half), due);
        due += faults.SplitMs;
        link.QueueAt(reply.mid(half), due);
    } else {
        link.QueueAt(reply, due);
    }
    // A negative DuplicateMs means no duplicate. The copy follows the last part, and it repeats
    // the whole reply with any held prefix and noise.
    if (faults.DuplicateMs >= 0) {
        Log(link.Name(), QStringLiteral("-- reply %1: sent again %2 ms later")
                             .arg(number)
                             .arg(faults.DuplicateMs));
        link.QueueAt(reply, due + faults.DuplicateMs);
    }
}

// Local wall-clock time to the millisecond, then the source name.
void TSimulator::Log(const QString& source, const QString& text) {
    Print(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + source + u' ' + text);
}

// Flushed at once so that a reader on a pipe sees each line as soon as it is printed.
void TSimulator::Print(const QString& line) {
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
