// The station window's own figures, for bench/run: a run of a job on the links given, from START to
// the last tile's result, and the longest stall of the window's event loop meanwhile (the time
// past its period that a 5 ms timer waited). Prints "run_ms N" and "stall_ms N".
//
//   bench_station --cli quorrin-cli --job FILE --store URL --serial PTY,PTY,... [--runs N]
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "station/StationWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption cli(QStringLiteral("cli"), QStringLiteral("quorrin-cli"),
                                 QStringLiteral("PATH"));
    const QCommandLineOption job(QStringLiteral("job"), QStringLiteral("job file"),
                                 QStringLiteral("FILE"));
    const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("store URL"),
                                   QStringLiteral("URL"));
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("ptys"),
                                    QStringLiteral("LIST"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("runs"),
                                  QStringLiteral("N"), QStringLiteral("3"));
    parser.addOptions({cli, job, store, serial, runs});
    parser.process(app);

    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    TStationSettings settings;
    settings.Name = QStringLiteral("bench");
    settings.StoreUrl = parser.value(store);
    for (const QString& pty : parser.value(serial).split(u',')) {
        TStationLink link;
        link.Item = pty;
        link.Baud = QStringLiteral("38400");
        settings.Links << link;
    }
    QString error;
    if (!settings.Save(error)) {
        std::fprintf(stderr, "bench_station: %s\n", qPrintable(error));
        return 2;
    }
    TStationWindow window(parser.value(cli));
    window.resize(1200, 800);
    window.show();
    if (!window.OpenJob(parser.value(job)))
        return 2;
    if (!QTest::qWaitFor([&] { return !window.Refreshing(); }, 30000))
        return 2;

    // The loop's stalls: how much later than its period a 5 ms timer fires.
    QElapsedTimer beat;
    qint64 stall = 0;
    bool measuring = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (measuring)
            stall = std::max(stall, beat.restart() - 5);
        else
            beat.restart();
    });
    ticker.start(5);

    std::vector<qint64> times;
    for (int r = 0; r < parser.value(runs).toInt(); ++r) {
        QElapsedTimer run;
        run.start();
        beat.restart();
        measuring = true;
        window.StartRun();
        if (!QTest::qWaitFor([&] { return !window.Running(); }, 300000))
            return 2;
        times.push_back(run.elapsed());
        measuring = false;
        if (!QTest::qWaitFor([&] { return !window.Refreshing(); }, 30000))
            return 2;
    }
    std::sort(times.begin(), times.end());
    std::printf("run_ms %lld\nstall_ms %lld\n", static_cast<long long>(times[times.size() / 2]),
                static_cast<long long>(stall));
    return 0;
}
