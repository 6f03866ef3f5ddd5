#include "cli/CliStations.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/CliPlan.h"
#include "cli/CliSignals.h"
#include "cli/CliTable.h"
#include "production/LinkRuns.h"
#include "production/ProductionStore.h"

namespace {

void Err(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void Out(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The run for one link: the same command line with that link alone, and --json, so that its
// result can be read.
QStringList ArgumentsFor(const QStringList& arguments, const QString& option, const QString& item) {
    QStringList out;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!optionsEnded && a == QStringLiteral("--"))
            optionsEnded = true;
        if (!optionsEnded && a == QStringLiteral("--") + option && i + 1 < arguments.size()) {
            out << a << item;
            ++i;
        } else if (!optionsEnded && a.startsWith(QStringLiteral("--") + option + u'=')) {
            out << QStringLiteral("--%1=%2").arg(option, item);
        } else {
            out << a;
        }
    }
    if (!out.contains(QStringLiteral("--json")))
        out.prepend(QStringLiteral("--json"));
    return out;
}

// One line per link, redrawn in place on a terminal.
class TProgressBoard {
public:
    explicit TProgressBoard(const QStringList& items)
        : FItems(items),
          FLines(items.size(), QStringLiteral("starting")),
          FShown(isatty(fileno(stderr)) != 0) {}
    void Set(int link, const QString& line) {
        FLines[link] = line;
        Draw();
    }
    void Draw() {
        if (!FShown)
            return;
        QString text;
        if (FDrawn)
            text += QStringLiteral("\x1b[%1A").arg(FItems.size());
        for (qsizetype i = 0; i < FItems.size(); ++i)
            text += QStringLiteral("\r\x1b[2K%1  %2\n").arg(FItems[i].leftJustified(24), FLines[i]);
        std::fputs(text.toUtf8().constData(), stderr);
        std::fflush(stderr);
        FDrawn = true;
    }

private:
    QStringList FItems;
    QStringList FLines;
    bool FShown;
    bool FDrawn = false;
};

QString ProgressText(const TLinkProgress& p) {
    if (p.What.isEmpty())
        return p.Step;
    const QString sweep = QStringLiteral("%1 %2/%3").arg(p.What).arg(p.Done).arg(p.Total);
    return p.Step == QStringLiteral("image") ? QStringLiteral("image ") + sweep : sweep;
}

// A message about one link names that link once: the link's own run names it where it can.
QString NamingLink(const QString& item, const QString& message) {
    if (message.startsWith(item + u':') || message.contains(u' ' + item + u':'))
        return message;
    return QStringLiteral("%1: %2").arg(item, message);
}

QString Cell(const QJsonObject& result, const char* key) {
    const QJsonValue value = result.value(QLatin1String(key));
    return value.isDouble()   ? QString::number(value.toInteger())
           : value.isString() ? value.toString()
                              : QStringLiteral("-");
}

}  // namespace

int RunOnEveryLink(const QStringList& arguments, const TPlan& plan) {
    const QString option = plan.Link.Lan ? QStringLiteral("lan") : QStringLiteral("serial");
    const TCliArgs args = ParseCliArgs(arguments);
    const QStringList items = args.Value(option).split(u',');

    if (const auto refusal =
            RefusalForEveryLink(plan.Command == QStringLiteral("program") ? &plan.Program : nullptr,
                                plan.StoreUrl, plan.LogPath, int(items.size()))) {
        const int status = refusal->Exit;
        const QString& message = refusal->Message;
        Err(QStringLiteral("quorrin-cli: ") + message);
        // The same shape as a run's: one object for each link, none of which was started.
        if (plan.Json) {
            QJsonArray all;
            for (const QString& item : items)
                all.append(QJsonObject{{QStringLiteral("command"), plan.Command},
                                       {QStringLiteral("link"), item},
                                       {QStringLiteral("exit_status"), status},
                                       {QStringLiteral("result"), message}});
            Out(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
        }
        return status;
    }

    InstallRelaySignals();
    // The store's password reaches the links' runs through their environment, which only this
    // user can read; their command lines show the URL without it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<QStringList> linkArguments;
    for (const QString& item : items) {
        QStringList a = ArgumentsFor(arguments, option, item);
        if (args.Has(QStringLiteral("store")))
            a = ArgumentsFor(a, QStringLiteral("store"), StoreUrlForLinkRun(plan.StoreUrl, env));
        linkArguments.push_back(a);
    }
    TLinkRuns runs;
    TProgressBoard board(items);
    QEventLoop loop;
    QObject::connect(&runs, &TLinkRuns::Progressed, &loop,
                     [&](int link, const TLinkProgress& p) { board.Set(link, ProgressText(p)); });
    QObject::connect(&runs, &TLinkRuns::LinkEnded, &loop, [&](int link) {
        board.Set(link, QStringLiteral("done, status %1").arg(runs.Ends()[size_t(link)].Exit));
    });
    QObject::connect(&runs, &TLinkRuns::AllEnded, &loop, &QEventLoop::quit);
    runs.Start(QCoreApplication::applicationFilePath(), items, linkArguments, env);
    board.Draw();
    // Every signal to this run is passed on to every link's run, one by one even when several
    // came within one tick: two Ctrl-C in quick succession still end the links' runs at once.
    // This run returns only once all of them have ended.
    QTimer watch;
    int passedOn = 0;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        for (const int count = StopSignalCount(); passedOn < count; ++passedOn)
            runs.Stop(LastStopSignal());
    });
    watch.start(50);
    if (runs.Running())
        loop.exec();

    int exit = kRunDone;
    QJsonArray all;
    QList<QStringList> table{{QStringLiteral("link"), QStringLiteral("status"),
                              QStringLiteral("number"), QStringLiteral("result")}};
    for (const TLinkRunEnd& s : runs.Ends()) {
        exit = qMax(exit, s.Exit);
        for (const QString& message : s.Messages)
            Err(message.startsWith(QStringLiteral("quorrin-cli: "))
                    ? QStringLiteral("quorrin-cli: ") + NamingLink(s.Item, message.mid(13))
                    : message);
        if (s.Messages.isEmpty() && s.Exit != kRunDone)
            Err(QStringLiteral("quorrin-cli: ") + NamingLink(s.Item, Cell(s.Result, "result")));
        all.append(s.Result);
        table << QStringList{s.Item, QString::number(s.Exit), Cell(s.Result, "number"),
                             Cell(s.Result, "result")};
        if (!plan.Json)
            Out(QStringLiteral("%1: %2").arg(s.Item, Cell(s.Result, "result")));
    }
    if (plan.Json) {
        Out(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    } else {
        Out(QString());
        for (const QString& line : TextTable(table))
            Out(line);
    }
    return exit;
}
