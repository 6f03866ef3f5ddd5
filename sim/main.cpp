// quorrin-sim: a controller as Quorrin sees it, on a loopback TCP port and on a pseudo-terminal,
// with faults on demand. See the README for the options.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <iterator>

#include "sim/Simulator.h"

namespace {

// [1] is written by the signal handler and [0] is watched by the event loop; both are -1 until
// socketpair succeeds.
int gSignalPipe[2] = {-1, -1};

// The signal number is sent as one byte, which is enough for SIGINT, SIGTERM and SIGUSR1. The
// result of write is not used.
void OnSignal(int signal) {
    const char byte = char(signal);
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

// Thrown by the parsing helpers and caught only in main, which prints the message and exits with
// code 2.
struct TUsageError {
    QString Message;
};

// The text is trimmed first, then read as decimal or, after "0x" in either case, as hex. Example:
// " 0x1F " gives 31, while "1F" fails. An overflowing number fails toInt, and a value out of range
// fails the check; either way the message quotes the text as it was given.
int Number(const QString& text, int min, int max, const QString& what) {
    bool ok = false;
    const QString digits = text.trimmed();
    const bool hex = digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
    const int value = hex ? digits.mid(2).toInt(&ok, 16) : digits.toInt(&ok, 10);
    if (!ok || value < min || value > max)
        throw TUsageError{QStringLiteral("%1 must be a number from %2 to %3, not \"%4\"")
                              .arg(what)
                              .arg(min)
                              .arg(max)
                              .arg(text)};
    return value;
}

// "VALUE" or "VALUE:EVERY"; a missing period means every reply.
void ValueAndPeriod(const QString& text, int min, int max, const QString& what, int* value,
                    int* every) {
    // Example: "20:3" gives value 20 with period 3, and "20" gives period 1. "20:3:4" fails,
    // because "3:4" is not a number.
    const qsizetype colon = text.indexOf(u':');
    *value = Number(colon < 0 ? text : text.left(colon), min, max, what);
    *every =
        colon < 0 ? 1 : Number(text.mid(colon + 1), 1, 1000000, what + QStringLiteral(" period"));
}

// Builds the parser, reads the command line into TSimOptions and checks it. Every bad value throws
// TUsageError, while --help and --version print their text and end the process.
TSimOptions ParseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A controller for Quorrin to talk to: Modbus RTU frames over a loopback "
                       "TCP port and over a pseudo-terminal. Prints LISTEN, PTY and READY lines "
                       "at start, then one timestamped line per request, reply and event."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The default "1" makes value() always yield a number to parse.
    const QCommandLineOption slave(QStringLiteral("slave"), QStringLiteral("Slave ID (default 1)."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption tcpPort(
        QStringLiteral("tcp-port"),
        QStringLiteral("Loopback TCP port; 0 picks a free one (default)."), QStringLiteral("PORT"),
        QStringLiteral("0"));
    const QCommandLineOption noTcp(QStringLiteral("no-tcp"), QStringLiteral("No TCP side."));
    const QCommandLineOption noPty(QStringLiteral("no-pty"), QStringLiteral("No pseudo-terminal."));
    // Without a default, an absent option gives an empty name, which LoadImage and SaveImage treat
    // as no image.
    const QCommandLineOption image(
        QStringLiteral("image"),
        QStringLiteral("Memory file loaded at start (when it exists) and "
                       "saved at exit and on SIGUSR1."),
        QStringLiteral("FILE"));
    const QCommandLineOption fill(
        QStringLiteral("fill"),
        QStringLiteral("Fill a fresh memory with this byte instead of the "
                       "pattern k mod 251."),
        QStringLiteral("BYTE"));
    const QCommandLineOption state(
        QStringLiteral("state-file"),
        QStringLiteral("JSON file with the suffix and hour-meter records, "
                       "written whenever one is stored and at exit."),
        QStringLiteral("FILE"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                   QStringLiteral("Wait this long before every reply."),
                                   QStringLiteral("MS"));
    const QCommandLineOption baud(
        QStringLiteral("baud"),
        QStringLiteral("Carry requests and replies no faster than a serial line at RATE bit/s "
                       "would (PARITY N, E or O; with parity a byte takes 11 bits, else 10), one "
                       "frame at a time with 3.5 characters of silence after each: a request is "
                       "handled once it would have crossed the line."),
        QStringLiteral("RATE[:PARITY]"));
    const QCommandLineOption chunk(
        QStringLiteral("chunk-ms"),
        QStringLiteral("With --baud, hand each reply over in the pieces the line has carried "
                       "every MS, as a USB adapter does."),
        QStringLiteral("MS"));
    const QCommandLineOption drop(QStringLiteral("drop-every"),
                                  QStringLiteral("Send no reply to every N-th request."),
                                  QStringLiteral("N"));
    const QCommandLineOption corrupt(QStringLiteral("corrupt-every"),
                                     QStringLiteral("Corrupt the CRC of every N-th reply."),
                                     QStringLiteral("N"));
    const QCommandLineOption exception(QStringLiteral("exception"),
                                       QStringLiteral("Answer every N-th request (default every "
                                                      "one) with this exception code."),
                                       QStringLiteral("CODE[:N]"));
    const QCommandLineOption split(
        QStringLiteral("split"),
        QStringLiteral("Send every N-th reply (default every one) in two "
                       "halves MS apart."),
        QStringLiteral("MS[:N]"));
    // --merge and --merge-every both set MergeEvery; --merge-every is read later and so wins when
    // both are given.
    const QCommandLineOption merge(
        QStringLiteral("merge"), QStringLiteral("Hold every other reply back and send it together "
                                                "with the next."));
    const QCommandLineOption mergeEvery(QStringLiteral("merge-every"),
                                        QStringLiteral("Hold every N-th reply back and send it "
                                                       "together with the next."),
                                        QStringLiteral("N"));
    const QCommandLineOption garbage(
        QStringLiteral("garbage-every"),
        QStringLiteral("Send a few random bytes just before and just after every N-th reply."),
        QStringLiteral("N"));
    const QCommandLineOption truncate(QStringLiteral("truncate-every"),
                                      QStringLiteral("Cut the last bytes off every N-th reply."),
                                      QStringLiteral("N"));
    const QCommandLineOption wrongSlave(
        QStringLiteral("wrong-slave-every"),
        QStringLiteral("Send every N-th reply as another slave, with a valid CRC."),
        QStringLiteral("N"));
    const QCommandLineOption wrongFunction(
        QStringLiteral("wrong-function-every"),
        QStringLiteral("Send every N-th reply with another function code, with a valid CRC."),
        QStringLiteral("N"));
    const QCommandLineOption late(QStringLiteral("late"),
                                  QStringLiteral("Send every N-th reply (default every one) MS "
                                                 "later; the replies after it wait for it."),
                                  QStringLiteral("MS[:N]"));
    const QCommandLineOption turnaround(
        QStringLiteral("turnaround-ms"),
        QStringLiteral("The controller's own processing time between a request and its reply "
                       "(default 0)."),
        QStringLiteral("MS"));
    const QCommandLineOption duplicate(
        QStringLiteral("duplicate-every"),
        QStringLiteral("Send every N-th reply twice, the copy MS (default 0 to 200 at random) "
                       "after it."),
        QStringLiteral("N[:MS]"));
    const QCommandLineOption random(
        QStringLiteral("random"),
        QStringLiteral("Give each reply PERCENT chances in a hundred of one random fault, from a "
                       "generator seeded with SEED."),
        QStringLiteral("SEED:PERCENT"));
    const QCommandLineOption randomFaults(
        QStringLiteral("random-faults"),
        QStringLiteral("The faults --random chooses from, separated by commas (default all): "
                       "drop, corrupt, exception, split, merge, garbage, truncate, wrong-slave, "
                       "wrong-function, late, duplicate."),
        QStringLiteral("LIST"));
    const QCommandLineOption stopAfter(
        QStringLiteral("stop-after"),
        QStringLiteral("Stop on the N-th request, without replying: every link closes."),
        QStringLiteral("N"));
    // Every option has to be listed here; one left out would make parse reject it as unknown.
    parser.addOptions({slave, tcpPort,    noTcp,   noPty,        image,      fill,
                       state, delay,      drop,    corrupt,      exception,  split,
                       merge, mergeEvery, garbage, truncate,     wrongSlave, wrongFunction,
                       late,  duplicate,  random,  randomFaults, stopAfter,  baud,
                       chunk, turnaround});
    // parse reports errors instead of exiting, so they go through TUsageError and exit code 2.
    if (!parser.parse(app.arguments()))
        throw TUsageError{parser.errorText()};
    // showHelp and showVersion end the process themselves.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    // The simulator takes no positional arguments, so the first one is reported.
    if (!parser.positionalArguments().isEmpty())
        throw TUsageError{
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first())};

    TSimOptions options;
    // Slave 0 is excluded: HandleFrame treats address 0 as a broadcast.
    options.Slave = Number(parser.value(slave), 1, 255, QStringLiteral("--slave"));
    options.TcpPort = Number(parser.value(tcpPort), 0, 65535, QStringLiteral("--tcp-port"));
    options.Tcp = !parser.isSet(noTcp);
    options.Pty = !parser.isSet(noPty);
    // At least one link must remain.
    if (!options.Tcp && !options.Pty)
        throw TUsageError{QStringLiteral("--no-tcp and --no-pty leave no link")};
    options.ImageFile = parser.value(image);
    options.StateFile = parser.value(state);
    // Without --fill the value stays -1, which selects the default pattern.
    if (parser.isSet(fill))
        options.Fill = Number(parser.value(fill), 0, 255, QStringLiteral("--fill"));
    if (parser.isSet(baud)) {
        // Example: "9600:e" gives rate 9600 with parity, "9600" gives no parity, and "9600:E:1"
        // fails on the third part. E and O give the same result here: only the number of bits per
        // byte matters.
        const QStringList parts = parser.value(baud).split(u':');
        options.LineBaud = Number(parts[0], 50, 4000000, QStringLiteral("--baud rate"));
        const QString parity = parts.value(1, QStringLiteral("N")).toUpper();
        if (parts.size() > 2 || (parity != u"N" && parity != u"E" && parity != u"O"))
            throw TUsageError{
                QStringLiteral("--baud takes RATE[:N|E|O], not \"%1\"").arg(parser.value(baud))};
        options.LineParity = parity != u"N";
    }
    // Checked on the parsed options, so the order of --chunk-ms and --baud on the command line
    // does not matter.
    if (parser.isSet(chunk)) {
        if (!parser.isSet(baud))
            throw TUsageError{QStringLiteral("--chunk-ms needs --baud")};
        options.ChunkMs = Number(parser.value(chunk), 1, 1000, QStringLiteral("--chunk-ms"));
    }
    if (parser.isSet(turnaround))
        options.TurnaroundMs =
            Number(parser.value(turnaround), 0, 60000, QStringLiteral("--turnaround-ms"));
    // The fault fields not set here keep their TFaultOptions defaults.
    TFaultOptions& faults = options.Faults;
    if (parser.isSet(delay))
        faults.DelayMs = Number(parser.value(delay), 0, 600000, QStringLiteral("--delay-ms"));
    if (parser.isSet(exception))
        ValueAndPeriod(parser.value(exception), 1, 255, QStringLiteral("--exception code"),
                       &faults.ExceptionCode, &faults.ExceptionEvery);
    if (parser.isSet(split))
        ValueAndPeriod(parser.value(split), 1, 600000, QStringLiteral("--split time"),
                       &faults.SplitMs, &faults.SplitEvery);
    if (parser.isSet(merge))
        faults.MergeEvery = 1;
    // The error message names the option by its first name, for example "--drop-every".
    const auto every = [&](const QCommandLineOption& option, int* period) {
        if (parser.isSet(option))
            *period = Number(parser.value(option), 1, 1000000,
                             QStringLiteral("--") + option.names().first());
    };
    every(drop, &faults.DropEvery);
    every(corrupt, &faults.CorruptEvery);
    every(mergeEvery, &faults.MergeEvery);
    every(garbage, &faults.GarbageEvery);
    every(truncate, &faults.TruncateEvery);
    every(wrongSlave, &faults.WrongSlaveEvery);
    every(wrongFunction, &faults.WrongFunctionEvery);
    // --stop-after shares the 1 to 1000000 range, so 0, which HandleFrame reads as never stopping,
    // cannot be given.
    every(stopAfter, &faults.StopAfter);
    // Example: "5" sets every fifth reply and leaves DuplicateMs at its default, while "5:50" also
    // sets the delay to 50 ms.
    if (parser.isSet(duplicate)) {
        const QStringList parts = parser.value(duplicate).split(u':');
        if (parts.size() > 2)
            throw TUsageError{QStringLiteral("--duplicate-every takes N[:MS], not \"%1\"")
                                  .arg(parser.value(duplicate))};
        faults.DuplicateEvery = Number(parts[0], 1, 1000000, QStringLiteral("--duplicate-every"));
        if (parts.size() == 2)
            faults.DuplicateMs =
                Number(parts[1], 0, kLongestDuplicateMs, QStringLiteral("--duplicate-every time"));
    }
    if (parser.isSet(late))
        ValueAndPeriod(parser.value(late), 1, 600000, QStringLiteral("--late time"), &faults.LateMs,
                       &faults.LateEvery);
    // Example: "42:10" sets seed 42 and a 10 percent chance. The seed is kept within the
    // non-negative int range. The fault kinds start as all of them.
    if (parser.isSet(random)) {
        const QString text = parser.value(random);
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0)
            throw TUsageError{QStringLiteral("--random takes SEED:PERCENT, not \"%1\"").arg(text)};
        faults.RandomSeed =
            quint32(Number(text.left(colon), 0, 2147483647, QStringLiteral("--random seed")));
        faults.RandomPercent =
            Number(text.mid(colon + 1), 0, 100, QStringLiteral("--random percent"));
        faults.RandomKinds = kAllFaultKinds;
    }
    // Read after --random, so a list given here replaces the full set. Names are trimmed and empty
    // parts are skipped. Each name sets the bit at its position in kFaultKindNames, and a repeated
    // name sets the same bit again.
    if (parser.isSet(randomFaults)) {
        faults.RandomKinds = 0;
        for (const QString& name : parser.value(randomFaults).split(u',', Qt::SkipEmptyParts)) {
            quint32 bit = 0;
            for (int k = 0; k < int(std::size(kFaultKindNames)); ++k)
                if (name.trimmed() == QLatin1String(kFaultKindNames[k]))
                    bit = 1u << k;
            if (bit == 0)
                throw TUsageError{QStringLiteral("--random-faults: no fault \"%1\"").arg(name)};
            faults.RandomKinds |= bit;
        }
    }
    return options;
}

}  // namespace

// The exit codes are 2 for a usage error, 1 for a failed setup, start or final save, and 0
// otherwise.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quorrin-sim"));
    app.setApplicationVersion(QStringLiteral(QUORRIN_VERSION));

    TSimOptions options;
    try {
        options = ParseOptions(app);
    } catch (const TUsageError& error) {
        std::fprintf(stderr, "quorrin-sim: %s\n", qPrintable(error.Message));
        return 2;
    }

    // Signals reach the event loop through a socket pair, so that the exit and the save run as
    // ordinary code.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) {
        std::perror("quorrin-sim: socketpair");
        return 1;
    }
    // Zero-initialised, so any field not set below is zero.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls cut short by one of these signals resume, so the event loop is
    // not interrupted by them.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGUSR1})
        ::sigaction(signal, &action, nullptr);
    // A client that goes away while a reply is written must not end the simulator.
    ::signal(SIGPIPE, SIG_IGN);

    // Constructed after the handlers are installed. A signal that arrives before exec stays in the
    // socket pair and is handled once the event loop runs.
    TSimulator simulator(options);
    QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&simulator, &app] {
        // Each activation reads one byte, that is, one signal.
        char byte = 0;
        if (::read(gSignalPipe[0], &byte, 1) != 1)
            return;
        // SIGUSR1 saves without stopping. Save logs any file it could not write, before SAVED is
        // printed.
        if (byte == SIGUSR1) {
            simulator.Save();
            TSimulator::Log(QStringLiteral("sim"), QStringLiteral("-- SAVED"));
        } else {
            TSimulator::Log(QStringLiteral("sim"),
                            QStringLiteral("-- signal %1; stopping").arg(int(byte)));
            // SIGINT and SIGTERM end the event loop; the save at exit follows below.
            app.quit();
        }
    });

    QString error;
    // Start fills error on failure. Links that did open are closed when the simulator is destroyed
    // on return.
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "quorrin-sim: %s\n", qPrintable(error));
        return 1;
    }
    // Returns once a signal or --stop-after quits the loop.
    app.exec();
    // Saved once more at exit; EXIT is printed even when a file could not be written, and only the
    // exit code tells the two cases apart.
    const bool saved = simulator.Save();
    TSimulator::Print(QStringLiteral("EXIT"));
    return saved ? 0 : 1;
}
