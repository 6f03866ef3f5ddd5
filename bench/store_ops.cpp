// The production store's own cost, for bench/run: taking a number, and recording a unit (its
// start, its suffix's outcome and its end), each timed over many units. Prints "key value" lines:
// take_median_ms, take_p99_ms, record_median_ms, record_p99_ms.
//
//   bench_store --store URL [--units N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "production/ProductionStore.h"

namespace {

// Sorts its own copy and picks the value at floor(share × count), capped at the last index. With
// 300 values and a share of 0.5 that is index 150, the upper of the two middle values.
double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype storeAt = args.indexOf(QStringLiteral("--store"));
    const qsizetype unitsAt = args.indexOf(QStringLiteral("--units"));
    if (storeAt < 0 || storeAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: bench_store --store URL [--units N]\n");
        return 1;
    }
    // Index 0 is the program name, so a found "--units" is always above 0. Without the option, 300
    // units are timed.
    const int units = unitsAt > 0 ? args.value(unitsAt + 1).toInt() : 300;
    try {
        const auto store = TProductionStore::Open(args[storeAt + 1]);
        // The process id in the name keeps series from runs that are going at the same time on one
        // store apart.
        const QString series = QStringLiteral("bench-%1").arg(QCoreApplication::applicationPid());
        store->AddSeries({series, 0, QStringLiteral("B"), QStringLiteral("Z"), 0, units});
        std::vector<double> take;
        std::vector<double> record;
        QElapsedTimer clock;
        for (int i = 0; i < units; ++i) {
            TUnitStart start;
            start.Station = QStringLiteral("bench");
            start.Link = QStringLiteral("serial /dev/null 38400 8N1");
            start.Slave = 1;
            start.SeriesName = series;
            start.Version = QStringLiteral("bench");
            clock.start();
            // The record figure adds BeginUnit's time to that of the suffix outcome and
            // FinishUnit, leaving out TakeNumber, which is timed on its own. Each figure is
            // converted from nanoseconds to milliseconds.
            const qint64 unit = store->BeginUnit(start);
            double recorded = double(clock.nsecsElapsed()) / 1e6;
            clock.start();
            store->TakeNumber(unit, series);
            take.push_back(double(clock.nsecsElapsed()) / 1e6);
            clock.start();
            store->RecordSuffixOutcome(unit, QStringLiteral("ok"));
            store->FinishUnit(unit, {}, 0);
            record.push_back(recorded + double(clock.nsecsElapsed()) / 1e6);
        }
        std::printf("take_median_ms %.3f\ntake_p99_ms %.3f\n", Percentile(take, 0.5),
                    Percentile(take, 0.99));
        std::printf("record_median_ms %.3f\nrecord_p99_ms %.3f\n", Percentile(record, 0.5),
                    Percentile(record, 0.99));
    } catch (const EQuorrin& e) {
        // Store failures exit with 2, apart from the usage error's 1.
        std::fprintf(stderr, "bench_store: %s\n", qPrintable(e.Message()));
        return 2;
    }
    return 0;
}
