/*
 * Starts a separate simulator for each test through TSimProcess and checks it from outside. The
 * tests cover exact reply bytes for each request shape over TCP and the PTY, slave ids and
 * broadcasts, each fault option, line pacing, the memory image, the state file, signal exits and
 * option checks. Expected replies are computed with Frame, ReadReply and DefaultBytes from the
 * default memory pattern, and only some requests appear as literal hex. Where a test must know
 * that the simulator has judged a frame, it waits for the simulator's log line instead of
 * sleeping.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <vector>

#include "sim/SimProcess.h"

namespace {

// fromHex skips characters that are not hex digits, so spaced strings work.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Unlike Frame, adds no CRC, so pieces can be joined before a single Frame call.
QByteArray Header(std::initializer_list<int> bytes) {
    QByteArray header;
    for (const int b : bytes)
        header.append(char(b));
    return header;
}

// count is the byte count, twice the registers. A one-register reply is 3 header + 2 data + 2 CRC
// = 7 bytes, the length most Transact calls wait for.
QByteArray ReadReply(int slave, int count, const QByteArray& data) {
    return Frame(Header({slave, 3, count}) + data);
}

// Empty when the file cannot be opened; the image tests compare against this.
QString ReadFile(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// One request and the exact reply it must get; name labels failures.
struct MapCase {
    const char* name;
    QByteArray request;
    QByteArray reply;
};

// Reads come first: the writes further down change what they would see.
std::vector<MapCase> MapCases() {
    // The communication test's reply: 44 input registers, register i holding 0 then i, 88 bytes in
    // all.
    QByteArray inputs;
    for (int i = 0; i < 44; ++i)
        inputs += Header({0, i});
    // Payload for the 24-byte hour-meter writes.
    QByteArray hours24(24, '\x11');
    // Addresses are byte offsets into a 4096-byte window at 0xC000, so 0xCFC0 is offset 4032 and
    // 0xC7FF offset 2047. Reads that reach byte 4096 or start below the window get exception 2. A
    // count of 0 or 126, or a wrong length, gets 3. Function 6 and unknown functions get 1. Each
    // exception reply sets 0x80 on the function code; accepted writes echo their address and
    // count.
    return {
        {"first block of a read sweep", Hex("01 03 C0 00 00 10 78 06"),
         ReadReply(1, 32, DefaultBytes(0, 32))},
        {"last block of the 24-byte plan", Hex("01 03 CF C0 00 0C 7A E7"),
         ReadReply(1, 24, DefaultBytes(4032, 24))},
        {"last block of the 4096-byte plan", Hex("01 03 CF E0 00 10 7A E4"),
         ReadReply(1, 32, DefaultBytes(4064, 32))},
        {"read at an odd offset", Frame({1, 3, 0xC7, 0xFF, 0, 1}),
         ReadReply(1, 2, DefaultBytes(2047, 2))},
        {"read across the window end", Frame({1, 3, 0xCF, 0xFF, 0, 1}), Frame({1, 0x83, 2})},
        {"read below the window", Frame({1, 3, 0xBF, 0xFE, 0, 1}), Frame({1, 0x83, 2})},
        {"read of no register", Frame({1, 3, 0xC0, 0, 0, 0}), Frame({1, 0x83, 3})},
        {"read of 126 registers", Frame({1, 3, 0xC0, 0, 0, 126}), Frame({1, 0x83, 3})},
        {"read frame one byte too long", Frame({1, 3, 0xC0, 0, 0, 1, 0}), Frame({1, 0x83, 3})},
        {"communication test", Hex("01 04 00 00 00 2C F1 D7"), Frame(Header({1, 4, 88}) + inputs)},
        {"input registers beyond the 44", Frame({1, 4, 0, 1, 0, 44}), Frame({1, 0x84, 2})},
        {"write single register", Frame({1, 6, 0xC0, 0, 0x12, 0x34}), Frame({1, 0x86, 1})},
        {"unknown function", Frame({1, 0x2B, 0x0E, 1, 0}), Frame({1, 0xAB, 1})},
        {"serial suffix", Hex("01 10 CF F1 00 00 04 4E 41 7B 00 48 FC"),
         Frame({1, 16, 0xCF, 0xF1, 0, 0})},
        {"serial suffix of M1,M2", Frame({1, 16, 0xC0, 1, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}),
         Frame({1, 16, 0xC0, 1, 0, 0})},
        {"board suffix", Hex("01 10 CF F6 00 00 04 17 07 F4 01 5F A3"),
         Frame({1, 16, 0xCF, 0xF6, 0, 0})},
        {"hour meters of model 0",
         Hex("01 10 C1 E0 00 00 18 08 07 00 00 D2 04 00 00 08 07 00 00 2E 16 00 00 B0 01 00 00 09 "
             "00 00 00 "
             "43 EF"),
         Frame({1, 16, 0xC1, 0xE0, 0, 0})},
        {"hour meters of model 1",
         Hex("01 10 C1 D0 00 00 10 08 07 00 00 D2 04 00 00 08 07 00 00 2E 16 00 00 78 F7"),
         Frame({1, 16, 0xC1, 0xD0, 0, 0})},
        {"hour meters of model 2", Frame(Header({1, 16, 0xC1, 0x80, 0, 0, 24}) + hours24),
         Frame({1, 16, 0xC1, 0x80, 0, 0})},
        {"hour meters of model 3", Frame(Header({1, 16, 0xC1, 0x60, 0, 0, 24}) + hours24),
         Frame({1, 16, 0xC1, 0x60, 0, 0})},
        {"model 1 hour meters with 24 bytes",
         Frame(Header({1, 16, 0xC1, 0xD0, 0, 0, 24}) + hours24), Frame({1, 0x90, 3})},
        {"suffix with 2 bytes", Frame({1, 16, 0xCF, 0xF1, 0, 0, 2, 0xAA, 0xBB}),
         Frame({1, 0x90, 3})},
        {"zero-count write elsewhere", Frame({1, 16, 0xC0, 0, 0, 0, 4, 1, 2, 3, 4}),
         Frame({1, 0x90, 3})},
        {"byte count not twice the count", Frame({1, 16, 0xC0, 0, 0, 2, 2, 0xAA, 0xBB}),
         Frame({1, 0x90, 3})},
        {"write across the window end", Frame({1, 16, 0xCF, 0xFE, 0, 2, 4, 1, 2, 3, 4}),
         Frame({1, 0x90, 2})},
        {"memory block write",
         Frame(Header({1, 16, 0xC0, 0x20, 0, 16, 32}) + QByteArray(32, '\x5A')),
         Frame({1, 16, 0xC0, 0x20, 0, 16})},
    };
}

// The parameter is the link name passed to ConnectClient.
class SimLinkTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SimLinkTest, AnswersEveryRequestShapeOfTheRegisterMap) {
    TSimProcess sim({});
    ASSERT_TRUE(sim.Started());
    auto client = ConnectClient(QString::fromLatin1(GetParam()), sim);
    // All cases share one simulator, so an earlier write would show in later reads.
    for (const MapCase& c : MapCases()) {
        ASSERT_FALSE(c.request.isEmpty()) << c.name;
        // As spaced hex, a mismatch shows byte by byte in the failure message.
        EXPECT_EQ(client->Transact(c.request, int(c.reply.size())).toHex(' '), c.reply.toHex(' '))
            << c.name;
    }
}

TEST_P(SimLinkTest, WritesLandInTheWindowByteForByte) {
    TSimProcess sim({});
    ASSERT_TRUE(sim.Started());
    auto client = ConnectClient(QString::fromLatin1(GetParam()), sim);

    // Two registers at the odd offset 3 are the bytes 3 to 6; 2 and 7 stay.
    client->Transact(Frame({1, 16, 0xC0, 3, 0, 2, 4, 0xAA, 0xBB, 0xCC, 0xDD}), 8);
    // 11 = 3 + 6 + 2. Bytes 2 and 7 keep their defaults, which equal their offsets.
    EXPECT_EQ(client->Transact(Frame({1, 3, 0xC0, 2, 0, 3}), 11),
              ReadReply(1, 6, Header({2, 0xAA, 0xBB, 0xCC, 0xDD, 7})));

    // A suffix write lands at its byte address too, so a memory read shows it.
    client->Transact(Hex("01 10 CF F1 00 00 04 4E 41 7B 00 48 FC"), 8);
    // 0xCFF0 is offset 4080. The defaults 4080 % 251 = 64 and 4085 % 251 = 69 bracket the suffix
    // bytes at 4081 to 4084.
    EXPECT_EQ(client->Transact(Frame({1, 3, 0xCF, 0xF0, 0, 3}), 11),
              ReadReply(1, 6, Header({4080 % 251, 0x4E, 0x41, 0x7B, 0x00, 4085 % 251})));
}

// Each TEST_P above runs once over TCP and once over the PTY.
INSTANTIATE_TEST_SUITE_P(Links, SimLinkTest, ::testing::Values("tcp", "pty"));

TEST(Simulator, AnswersOnlyItsOwnSlaveIdAndCarriesOutBroadcastsSilently) {
    TSimProcess sim({"--slave", "7", "--no-pty"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());

    // Had the first request been answered, its reply would come first.
    client.Send(Frame({1, 3, 0xC0, 0, 0, 1}));
    // Slave 0 is the broadcast address: the write is carried out and no reply is sent.
    client.Send(Frame({0, 16, 0xC0, 0, 0, 1, 2, 0x12, 0x34}));
    ASSERT_TRUE(sim.WaitForLine("broadcast"));
    // Reading 0x12 0x34 back from slave 7 proves the broadcast write landed.
    EXPECT_EQ(client.Transact(Frame({7, 3, 0xC0, 0, 0, 1}), 7),
              ReadReply(7, 2, Header({0x12, 0x34})));
}

TEST(Simulator, IgnoresARequestWithABadCrc) {
    TSimProcess sim({"--no-pty"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());

    // The first map case's request with its last CRC byte changed.
    client.Send(Hex("0103C00000107807"));
    // RTU frames are told apart by silence: the next request follows once it has been judged.
    ASSERT_TRUE(sim.WaitForLine("bad CRC"));
    // Offset 2 reads the defaults 2 and 3.
    EXPECT_EQ(client.Transact(Frame({1, 3, 0xC0, 2, 0, 1}), 7),
              ReadReply(1, 2, DefaultBytes(2, 2)));
}

// Three reads of one register at offsets 0, 2 and 4, with their normal replies.
struct ThreeReads {
    // Each reply is 7 bytes long.
    QByteArray request[3] = {Frame({1, 3, 0xC0, 0, 0, 1}), Frame({1, 3, 0xC0, 2, 0, 1}),
                             Frame({1, 3, 0xC0, 4, 0, 1})};
    QByteArray reply[3] = {ReadReply(1, 2, DefaultBytes(0, 2)), ReadReply(1, 2, DefaultBytes(2, 2)),
                           ReadReply(1, 2, DefaultBytes(4, 2))};
};

TEST(SimulatorFaults, DropsEveryNthReply) {
    TSimProcess sim({"--no-pty", "--drop-every", "2"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());
    const ThreeReads r;
    EXPECT_EQ(client.Transact(r.request[0], 7), r.reply[0]);
    client.Send(r.request[1]);
    // With every 2, the second reply is dropped. The log line shows request 2 was consumed before
    // request 3 follows, and counting goes on, so reply 3 arrives intact.
    ASSERT_TRUE(sim.WaitForLine("reply 2: dropped"));
    EXPECT_EQ(client.Transact(r.request[2], 7), r.reply[2]);
}

TEST(SimulatorFaults, CorruptsTheCrcOfEveryNthReply) {
    TSimProcess sim({"--no-pty", "--corrupt-every", "2"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());
    const ThreeReads r;
    EXPECT_EQ(client.Transact(r.request[0], 7), r.reply[0]);
    QByteArray corrupted = r.reply[1];
    // Index 6 is the last of the 7 bytes, the CRC high byte, and the expected reply has it
    // bit-inverted.
    corrupted[6] = char(~quint8(corrupted[6]));
    EXPECT_EQ(client.Transact(r.request[1], 7), corrupted);
    EXPECT_EQ(client.Transact(r.request[2], 7), r.reply[2]);
}

TEST(SimulatorFaults, AnswersEveryNthRequestWithTheExceptionWithoutCarryingItOut) {
    // With "4:2", the second and fourth requests get exception code 4.
    TSimProcess sim({"--no-pty", "--exception", "4:2"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());
    const QByteArray first = Frame({1, 16, 0xC0, 0, 0, 1, 2, 0xAB, 0xCD});
    EXPECT_EQ(client.Transact(first, 8), Frame({1, 16, 0xC0, 0, 0, 1}));
    // An exception reply is 5 bytes: slave, function | 0x80, code and CRC.
    EXPECT_EQ(client.Transact(Frame({1, 16, 0xC0, 0, 0, 1, 2, 0xEF, 0x01}), 5),
              Frame({1, 0x90, 4}));
    // Reading back the first write's 0xAB 0xCD proves the second write was not carried out.
    EXPECT_EQ(client.Transact(Frame({1, 3, 0xC0, 0, 0, 1}), 7),
              ReadReply(1, 2, Header({0xAB, 0xCD})));
    // The fourth request takes the exception on function 4, hence 0x84.
    EXPECT_EQ(client.Transact(Hex("01 04 00 00 00 2C F1 D7"), 5), Frame({1, 0x84, 4}));
}

TEST(SimulatorFaults, SplitsAReplyIntoTwoPartsApart) {
    TSimProcess sim({"--no-pty", "--split", "150"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());
    const QByteArray expected = ReadReply(1, 32, DefaultBytes(0, 32));

    client.Send(Hex("01 03 C0 00 00 10 78 06"));
    // Receive(1) returns as soon as anything has come, which is the whole first part.
    const QByteArray first = client.Receive(1);
    QElapsedTimer gap;
    gap.start();
    const QByteArray rest = client.Receive(int(expected.size() - first.size()));
    EXPECT_GT(first.size(), 0);
    EXPECT_LT(first.size(), expected.size());
    // 120 leaves 30 ms of tolerance below the 150 ms split.
    EXPECT_GE(gap.elapsed(), 120);
    EXPECT_EQ(first + rest, expected);
}

TEST(SimulatorFaults, MergesAHeldReplyWithTheNextOne) {
    TSimProcess sim({"--no-pty", "--merge"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());
    const ThreeReads r;

    client.Send(r.request[0]);
    ASSERT_TRUE(sim.WaitForLine("reply 1: held"));
    // 14 = two 7-byte replies, the held one first.
    EXPECT_EQ(client.Transact(r.request[1], 14), r.reply[0] + r.reply[1]);
    // Both went out in one write.
    ASSERT_TRUE(sim.WaitForLine("tcp TX"));
    // CountLines counts every line so far, so exactly one means a single write.
    EXPECT_EQ(sim.CountLines("tcp TX"), 1);
}

TEST(SimulatorFaults, DelaysEveryReply) {
    TSimProcess sim({"--no-pty", "--delay-ms", "200"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(client.Transact(Frame({1, 3, 0xC0, 0, 0, 1}), 7),
              ReadReply(1, 2, DefaultBytes(0, 2)));
    // 10 ms of slack below the 200 ms delay.
    EXPECT_GE(elapsed.elapsed(), 190);
}

// A paced line carries the request too: its reply starts no sooner than the request's own wire
// time, 3.5 characters of silence and the turnaround after its first byte, and a second request
// waits for the reply and its silence to have left the line.
TEST(SimulatorPacing, RequestsAndRepliesCrossTheLineAtItsRateWithTheirSilences) {
    TSimProcess sim({"--no-pty", "--baud", "1200", "--turnaround-ms", "40"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());
    // 10 bits per character at 1200 baud.
    const double byteMs = 10 * 1000.0 / 1200;  // 8.3 ms
    const QByteArray request = Frame({1, 3, 0xC0, 0, 0, 1});
    QElapsedTimer elapsed;
    elapsed.start();
    // Both requests go out in one TCP write, so only the simulator's pacing can space them.
    client.Send(request + request);  // the second one right behind the first
    const QByteArray replies = client.Receive(14, std::chrono::seconds(5));
    ASSERT_EQ(replies, ReadReply(1, 2, DefaultBytes(0, 2)).repeated(2));
    // Two of: 8 request bytes, 3.5 characters, 40 ms, 7 reply bytes, 3.5 characters.
    const double one = (8 + 3.5 + 7 + 3.5) * byteMs + 40;
    // one = 22 × 8.33 + 40 ≈ 223.3 ms. Receive ends before the second reply's trailing silence, so
    // 29.2 ms is taken off, and 2 ms more as slack: at least about 415.5 ms.
    EXPECT_GE(double(elapsed.elapsed()), 2 * one - (3.5 * byteMs) - 2);
}

TEST(SimulatorFaults, NoiseTruncationWrongSlaveAndWrongFunction) {
    const ThreeReads r;
    // The reply to the offset-2 read.
    const QByteArray good = r.reply[1];
    {
        TSimProcess sim({"--no-pty", "--garbage-every", "2"});
        ASSERT_TRUE(sim.Started());
        TTcpClient client(sim.Port());
        EXPECT_EQ(client.Transact(r.request[0], 7), r.reply[0]);
        client.Send(r.request[1]);
        // Room for up to 6 noise bytes on each side, read for at most 500 ms.
        const QByteArray noisy = client.Receive(7 + 2 * 6, std::chrono::milliseconds(500));
        const qsizetype at = noisy.indexOf(good);
        // indexOf gives -1 when the reply is absent, which fails here too.
        EXPECT_GE(at, 1) << "noise before the reply";
        EXPECT_GT(noisy.size(), at + good.size()) << "noise after the reply";
    }
    {
        TSimProcess sim({"--no-pty", "--truncate-every", "1"});
        ASSERT_TRUE(sim.Started());
        TTcpClient client(sim.Port());
        client.Send(r.request[1]);
        // Fewer than 7 bytes arrive, so this waits out the 500 ms.
        const QByteArray cut = client.Receive(7, std::chrono::milliseconds(500));
        EXPECT_LT(cut.size(), good.size());
        EXPECT_EQ(cut, good.left(cut.size()));
    }
    {
        TSimProcess sim({"--no-pty", "--wrong-slave-every", "1"});
        ASSERT_TRUE(sim.Started());
        TTcpClient client(sim.Port());
        // Only the slave byte changes, to 2, with a recomputed CRC; the data bytes stay.
        EXPECT_EQ(client.Transact(r.request[1], 7), Frame(Header({2, 3, 2}) + good.mid(3, 2)));
    }
    {
        TSimProcess sim({"--no-pty", "--wrong-function-every", "1"});
        ASSERT_TRUE(sim.Started());
        TTcpClient client(sim.Port());
        // Function 3 becomes 5; data and a valid CRC follow as usual.
        EXPECT_EQ(client.Transact(r.request[1], 7), Frame(Header({1, 5, 2}) + good.mid(3, 2)));
    }
}

TEST(SimulatorFaults, ALateReplyHoldsUpTheNextOneWhichFollowsAfterATurnaround) {
    // Only the first reply is late, by at least 380 ms, which leaves 20 ms of tolerance.
    TSimProcess sim({"--no-pty", "--late", "400:1"});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());
    const ThreeReads r;
    QElapsedTimer elapsed;
    elapsed.start();
    client.Send(r.request[0]);
    // Sent right behind the first, so the second request waits behind the late reply.
    client.Send(r.request[1]);
    EXPECT_EQ(client.Receive(7, std::chrono::seconds(3)), r.reply[0]);
    const qint64 first = elapsed.elapsed();
    EXPECT_GE(first, 380);
    EXPECT_EQ(client.Receive(7, std::chrono::seconds(3)), r.reply[1]);
    // The second was late by itself too, and in any case comes apart from the first.
    EXPECT_GE(elapsed.elapsed() - first, 120);
}

TEST(SimulatorFaults, RandomFaultsFollowTheSeedAndStopAfterEndsTheController) {
    // The same seed draws the same faults; the log names each one.
    QStringList logs[2];
    // Two runs with identical options must log identical faults.
    for (QStringList& log : logs) {
        TSimProcess sim({"--no-pty", "--random", "7:100", "--random-faults",
                         "corrupt,wrong-slave,wrong-function", "--stop-after", "6"});
        ASSERT_TRUE(sim.Started());
        TTcpClient client(sim.Port());
        for (int i = 0; i < 5; ++i)
            client.Transact(Frame({1, 3, 0xC0, 0, 0, 1}), 7);
        client.Send(Frame({1, 3, 0xC0, 0, 0, 1}));
        EXPECT_EQ(sim.WaitForExit(), 0) << "the sixth request ends the controller";
        // Stopping it now must signal nobody: not the test, not what started it.
        EXPECT_EQ(sim.Stop(SIGTERM), 0);
        // Each line is cut at "-- reply", so whatever precedes the marker stays out of the
        // comparison.
        for (const QString& line : sim.Lines())
            if (line.contains(QStringLiteral("-- reply")))
                log.append(line.mid(line.indexOf(QStringLiteral("-- reply"))));
    }
    // One log line per answered request.
    EXPECT_EQ(logs[0].size(), 5);
    EXPECT_EQ(logs[0], logs[1]);
}

TEST(Simulator, ServesOneTcpClientAtATime) {
    TSimProcess sim({"--no-pty"});
    ASSERT_TRUE(sim.Started());
    const QByteArray request = Frame({1, 3, 0xC0, 0, 0, 1});
    const QByteArray reply = ReadReply(1, 2, DefaultBytes(0, 2));
    {
        TTcpClient first(sim.Port());
        EXPECT_EQ(first.Transact(request, 7), reply);
        TTcpClient second(sim.Port());
        // The simulator closes the second connection while the first one stays open.
        EXPECT_TRUE(second.WaitForClose());
        EXPECT_EQ(first.Transact(request, 7), reply);
    }
    // The first client has closed; waiting for the log keeps the third connection from racing the
    // disconnect.
    ASSERT_TRUE(sim.WaitForLine("disconnected"));
    TTcpClient third(sim.Port());
    EXPECT_EQ(third.Transact(request, 7), reply);
}

class SimulatorExit : public ::testing::TestWithParam<int> {};

TEST_P(SimulatorExit, EndsCleanlyOnTheSignalWithClientsAttached) {
    // Default options open both links, so both clients can attach.
    TSimProcess sim({});
    ASSERT_TRUE(sim.Started());
    TTcpClient tcp(sim.Port());
    TPtyClient pty(sim.PtyPath());
    ASSERT_TRUE(pty.Opened());
    EXPECT_EQ(sim.Stop(GetParam()), 0);
    // EXIT is the last line printed before the process ends.
    EXPECT_EQ(sim.Lines().last(), "EXIT");
}

INSTANTIATE_TEST_SUITE_P(Signals, SimulatorExit, ::testing::Values(SIGTERM, SIGINT));

TEST(SimulatorImage, LoadsTheImageAtStartAndSavesItAtExit) {
    QTemporaryDir dir;
    const QString image = dir.filePath("image.txt");
    QByteArray bytes;
    // k * 7 + 3, cut to a byte, differs from the default pattern.
    for (int k = 0; k < 4096; ++k)
        bytes.append(char(k * 7 + 3));
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Lower case and a line break, as an editor may leave them.
        file.write(bytes.toHex() + "\n");
    }
    TSimProcess sim({"--no-pty", "--image", image});
    ASSERT_TRUE(sim.Started());
    TTcpClient client(sim.Port());
    // The last 32 bytes of the window: 37 = 3 + 32 + 2.
    EXPECT_EQ(client.Transact(Frame({1, 3, 0xCF, 0xE0, 0, 16}), 37),
              ReadReply(1, 32, bytes.right(32)));
    // Writes bytes 16 to 19.
    client.Transact(Frame({1, 16, 0xC0, 0x10, 0, 2, 4, 0x11, 0x22, 0x33, 0x44}), 8);
    ASSERT_EQ(sim.Stop(SIGTERM), 0);

    bytes.replace(16, 4, Hex("11223344"));
    // Saved as upper-case hex without the line break.
    EXPECT_EQ(ReadFile(image), QString::fromLatin1(bytes.toHex().toUpper()));
}

TEST(SimulatorImage, AShortImageFillsTheFrontAndAMissingOneIsWrittenAtExit) {
    QTemporaryDir dir;
    const QString shortImage = dir.filePath("short.txt");
    {
        QFile file(shortImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("A1B2");
    }
    TSimProcess shortSim({"--no-pty", "--image", shortImage});
    ASSERT_TRUE(shortSim.Started());
    TTcpClient client(shortSim.Port());
    // The image fills bytes 0 and 1; bytes 2 and 3 keep their defaults. 9 = 3 + 4 + 2.
    EXPECT_EQ(client.Transact(Frame({1, 3, 0xC0, 0, 0, 2}), 9),
              ReadReply(1, 4, Hex("A1B2") + DefaultBytes(2, 2)));

    const QString missing = dir.filePath("new.txt");
    // With only the PTY open, no client is needed; the image file does not exist yet.
    TSimProcess fresh({"--no-tcp", "--image", missing, "--fill", "0xEE"});
    ASSERT_TRUE(fresh.Started());
    ASSERT_EQ(fresh.Stop(SIGTERM), 0);
    // The whole 4096-byte window is written, all bytes holding the fill.
    EXPECT_EQ(ReadFile(missing), QString("EE").repeated(4096));
}

TEST(SimulatorImage, RefusesToStartFromAFileThatIsNoImage) {
    QTemporaryDir dir;
    // An odd digit count, a 0x prefix, and 8194 digits, which is 4097 bytes, one more than the
    // window.
    const std::vector<QByteArray> contents = {"ABC", "0x12", QByteArray(8194, 'A')};
    for (const QByteArray& content : contents) {
        const QString image = dir.filePath("bad.txt");
        QFile file(image);
        // The same path is reused, so Truncate clears the previous content.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        TSimProcess sim({"--no-pty", "--image", image});
        EXPECT_FALSE(sim.Started()) << content.constData();
        // A bad image gives exit code 1, apart from the 2 for bad options.
        EXPECT_EQ(sim.WaitForExit(), 1) << content.constData();
        EXPECT_TRUE(sim.ErrorOutput().contains(image)) << content.constData();
        EXPECT_EQ(ReadFile(image), QString::fromLatin1(content)) << "the file is left as it was";
    }
}

TEST(SimulatorState, KeepsTheSuffixAndHourRecordsInTheStateFile) {
    QTemporaryDir dir;
    const QString state = dir.filePath("state.json");
    const QString image = dir.filePath("image.txt");
    // Only the PTY is opened.
    TSimProcess sim({"--no-tcp", "--state-file", state, "--image", image});
    ASSERT_TRUE(sim.Started());
    TPtyClient client(sim.PtyPath());
    client.Transact(Hex("01 10 CF F6 00 00 04 17 07 F4 01 5F A3"), 8);
    client.Transact(
        Hex("01 10 C1 D0 00 00 10 08 07 00 00 D2 04 00 00 08 07 00 00 2E 16 00 00 78 F7"), 8);
    client.Transact(Hex("01 10 CF F1 00 00 04 4E 41 7B 00 48 FC"), 8);
    // A second suffix write replaces the record of the first.
    client.Transact(Frame({1, 16, 0xCF, 0xF1, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}), 8);

    // The records are there while the simulator runs, and SIGUSR1 saves the image too.
    const auto records = [&] {
        return QJsonDocument::fromJson(ReadFile(state).toLatin1()).object()["records"].toObject();
    };
    EXPECT_EQ(records()["CFF6"].toString(), "1707F401");
    sim.Signal(SIGUSR1);
    ASSERT_TRUE(sim.WaitForLine("SAVED"));
    // 0xCFF6 is offset 4086, two hex digits per byte.
    EXPECT_EQ(ReadFile(image).mid(2 * 4086, 8), "1707F401");

    ASSERT_EQ(sim.Stop(SIGTERM), 0);
    const QJsonObject final = QJsonDocument::fromJson(ReadFile(state).toLatin1()).object();
    // All four write requests are counted.
    EXPECT_EQ(final["requests"].toInt(), 4);
    const QJsonObject expected{
        {"CFF6", "1707F401"}, {"C1D0", "08070000D2040000080700002E160000"}, {"CFF1", "FFFFFFFF"}};
    EXPECT_EQ(final["records"].toObject(), expected);
}

TEST(SimulatorOptions, RefusesNonsenseWithExitCode2) {
    // Each list is a separate start that must be rejected as bad options.
    const std::vector<QStringList> cases = {
        {"--slave", "0"},         {"--slave", "256"},    {"--tcp-port", "70000"},
        {"--exception", "x"},     {"--split", "10:0"},   {"--drop-every", "0"},
        {"--no-tcp", "--no-pty"}, {"--bogus"},           {"extra"},
        {"--random", "5"},        {"--random", "1:101"}, {"--random-faults", "lost"},
        {"--late", "0"},          {"--stop-after", "0"},
    };
    for (const QStringList& options : cases) {
        TSimProcess sim(options);
        EXPECT_FALSE(sim.Started()) << options.join(' ').toStdString();
        // Exit code 2 marks bad options, even when the simulator never printed READY.
        EXPECT_EQ(sim.WaitForExit(), 2) << options.join(' ').toStdString();
    }
}

}  // namespace
