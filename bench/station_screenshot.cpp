// Draws the production station after one run on four simulated fixtures, for the README:
//
//   station_screenshot OUT.png
//
// Two fixtures on the simulators' pseudo-terminals, two over loopback TCP, a store and a job made
// with quorrin-cli in a temporary folder, and the station's settings there too (XDG_CONFIG_HOME),
// so nothing of the user's is read or changed. The third fixture's controller never answers, so
// the picture shows green tiles and a red one with its reason. Runs offscreen; exits 2 with a
// message when a part does not start or the run does not end.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "station/StationSettings.h"
#include "station/StationWindow.h"

namespace {

// Thrown rather than exiting on the spot, so that the simulators started so far are ended and the
// temporary folder removed on the way out.
struct EShot {
    QString Why;
};

[[noreturn]] void Fail(const QString& why) {
    throw EShot{why};
}

// Runs the event loop until pred() holds or the deadline passes; returns pred(). The heartbeat
// wakes the loop so that the deadline is noticed on an idle loop.
bool WaitFor(const std::function<bool()>& pred, int deadlineMs) {
    QDeadlineTimer deadline(deadlineMs);
    QTimer heartbeat;
    heartbeat.start(20);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Cli(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(QUORRIN_CLI_PATH), arguments);
    if (!cli.waitForFinished(30000) || cli.exitStatus() != QProcess::NormalExit ||
        cli.exitCode() != 0)
        Fail(QStringLiteral("quorrin-cli %1: %2")
                 .arg(arguments.join(u' '), QString::fromUtf8(cli.readAllStandardError())));
}

// One simulated controller, on its pseudo-terminal or on a loopback TCP port, as the station's
// settings name it once it has printed READY.
class TSim {
public:
    TSim(bool tcp, const QStringList& options) {
        FProcess.start(
            QStringLiteral(QUORRIN_SIM_PATH),
            QStringList{tcp ? QStringLiteral("--no-pty") : QStringLiteral("--no-tcp")} + options);
        QByteArray out;
        const bool ready = WaitFor(
            [&] {
                out += FProcess.readAllStandardOutput();
                return out.contains("READY\n") || FProcess.state() == QProcess::NotRunning;
            },
            10000);
        if (!ready || !out.contains("READY\n"))
            Fail(QStringLiteral("quorrin-sim did not start: %1")
                     .arg(QString::fromUtf8(FProcess.readAllStandardError())));
        for (const QByteArray& line : out.split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(QStringLiteral("LISTEN tcp ")))
                FLink.Item = text.mid(11);
            if (text.startsWith(QStringLiteral("PTY ")))
                FLink.Item = text.mid(4);
        }
        FLink.Lan = tcp;
        // Its line per request is of no use here; reading it keeps the pipe from filling.
        QObject::connect(&FProcess, &QProcess::readyReadStandardOutput,
                         [this] { FProcess.readAllStandardOutput(); });
    }
    ~TSim() {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
    }
    const TStationLink& Link() const { return FLink; }

private:
    QProcess FProcess;
    TStationLink FLink;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fputs("station_screenshot: no temporary folder\n", stderr);
        return 2;
    }
    // The station's settings and Qt's runtime folder inside it, not the user's.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fputs("usage: station_screenshot OUT.png\n", stderr);
        return 1;
    }
    // Named before the tool moves into its temporary folder.
    const QString out = QFileInfo(args[1]).absoluteFilePath();
    try {
        // A face every build machine has (fonts-dejavu-core), so that the picture does not depend
        // on which font the platform picks.
        const QString family = QStringLiteral("DejaVu Sans");
        if (!QFontDatabase::families().contains(family))
            Fail(QStringLiteral("the font %1 is not installed").arg(family));
        QApplication::setFont(QFont(family, 10));

        // The store with its series, a 4 KB image and the job that pins it. The store is named
        // relative to the temporary folder, which the window and its units run in, so that the
        // header shows no temporary path.
        if (!QDir::setCurrent(dir.path()))
            Fail(QStringLiteral("cannot enter %1").arg(dir.path()));
        const QString store = QStringLiteral("sqlite:line4.sqlite");
        Cli({QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("N26"),
             QStringLiteral("--year=N"), QStringLiteral("--company=A"), QStringLiteral("--first=1"),
             QStringLiteral("--last=5000"), QStringLiteral("--store"), store});
        QByteArray picture(4096, '\0');
        for (int i = 0; i < picture.size(); ++i)
            picture[i] = char((i * 7 + 3) & 0xFF);
        const QString image = dir.filePath(QStringLiteral("golden.hex"));
        QFile imageFile(image);
        if (!imageFile.open(QIODevice::WriteOnly) || imageFile.write(picture.toHex()) < 0)
            Fail(QStringLiteral("cannot write %1").arg(image));
        imageFile.close();
        const QString job = dir.filePath(QStringLiteral("line4.quorrin-job"));
        Cli({QStringLiteral("job"), QStringLiteral("save"), job, QStringLiteral("--slave=1"),
             QStringLiteral("--image"), image, QStringLiteral("--memory-model=1"),
             QStringLiteral("--series=N26")});

        // Fixtures 1 and 3 on pseudo-terminals, 2 and 4 over TCP; the controller in fixture 3 drops
        // every request.
        std::vector<std::unique_ptr<TSim>> sims;
        TStationSettings settings;
        settings.Name = QStringLiteral("line4-st1");
        settings.StoreUrl = store;
        for (int i = 0; i < 4; ++i) {
            QStringList options;
            if (i == 2)
                options << QStringLiteral("--drop-every") << QStringLiteral("1");
            sims.push_back(std::make_unique<TSim>(i % 2 == 1, options));
            settings.Links << sims.back()->Link();
        }
        QString error;
        if (!settings.Save(error))
            Fail(error);

        // A message the window shows (a job that does not check, a refused start) would wait
        // for an operator forever: it is closed and ends the tool with its text.
        QString message;
        QTimer messages;
        QObject::connect(&messages, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                box->reject();
            }
        });
        messages.start(50);
        TStationWindow window{QStringLiteral(QUORRIN_CLI_PATH)};
        window.resize(1200, 800);
        window.show();
        if (!window.OpenJob(job))
            Fail(QStringLiteral("the job does not open: %1").arg(message));
        window.StartRun();
        if (!WaitFor([&] { return !window.Running() && !window.Refreshing(); }, 120000))
            Fail(QStringLiteral("the run did not end"));
        if (!message.isEmpty())
            Fail(message);
        // Layouts and the chart settle on the events the last results posted.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }

        QImage shot = window.grab().toImage();
        if (!shot.save(out, "PNG", 9))
            Fail(QStringLiteral("cannot write %1").arg(out));
        std::printf("%s\n", qPrintable(out));
    } catch (const EShot& e) {
        std::fprintf(stderr, "station_screenshot: %s\n", e.Why.toLocal8Bit().constData());
        return 2;
    }
    return 0;
}
