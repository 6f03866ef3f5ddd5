/*
 * Starts the station program. It reads an optional --lang and an optional JOB path, installs the
 * translators for the chosen language, and builds the window around the quorrin-cli it finds. It
 * then shows the window, opens the given job or else the last one saved in the settings, and runs
 * the event loop.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cstdio>

#include "station/StationLanguage.h"
#include "station/StationWindow.h"

namespace {

// quorrin-cli beside this program, as the package and the build tree place it; else the one on
// the PATH.
QString CliPath() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorrin-cli"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("quorrin-cli"));
    // When neither is found, the path beside the program is still returned, so the window always
    // gets a non-empty path.
    return found.isEmpty() ? beside : found;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorrin-station"));
    QApplication::setApplicationVersion(QStringLiteral(QUORRIN_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A production station: runs a job on every fixture at once."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption lang(QStringLiteral("lang"),
                                  QStringLiteral("ko or en (default: the system's)."),
                                  QStringLiteral("LANG"));
    parser.addOption(lang);
    parser.addPositionalArgument(QStringLiteral("JOB"), QStringLiteral("The job to open."));
    parser.process(app);
    QString language = parser.value(lang);
    // Without --lang, a Korean system locale gives ko and any other locale gives en.
    if (language.isEmpty())
        language =
            QLocale().language() == QLocale::Korean ? QStringLiteral("ko") : QStringLiteral("en");
    // A value other than ko or en exits with 1 before any window is built.
    if (language != QStringLiteral("ko") && language != QStringLiteral("en")) {
        std::fputs("quorrin-station: --lang: not ko or en\n", stderr);
        return 1;
    }
    // The translators are held for the whole of main, through app.exec().
    const auto translators = InstallStationTranslators(language);

    TStationWindow window(CliPath());
    const QStringList jobs = parser.positionalArguments();
    // A JOB argument wins over the saved LastJob; any further positional arguments are ignored.
    const QString job = jobs.isEmpty() ? TStationSettings::Load().LastJob : jobs.first();
    window.show();
    if (!job.isEmpty())
        window.OpenJob(job);
    return app.exec();
}
