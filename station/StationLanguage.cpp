/*
 * Loads and installs up to two translators for a language code: the station's own from the
 * resources, and Qt's base texts from the Qt installation. A translator that fails to load is
 * dropped without a report. Destroying a QTranslator uninstalls it, so the caller keeps the
 * returned list alive.
 */
#include "station/StationLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>

std::vector<std::unique_ptr<QTranslator>> InstallStationTranslators(const QString& language) {
    std::vector<std::unique_ptr<QTranslator>> installed;
    auto ours = std::make_unique<QTranslator>();
    // With "ko" this loads the resource file quorrin-station_ko.qm.
    if (ours->load(QStringLiteral(":/i18n/quorrin-station_%1.qm").arg(language))) {
        QCoreApplication::installTranslator(ours.get());
        installed.push_back(std::move(ours));
    }
    // Qt's own texts come with the system's Qt translations, where they are installed.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QStringLiteral("qtbase_%1").arg(language),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        installed.push_back(std::move(qt));
    }
    return installed;
}
