#include "station/StationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <vector>

#include "production/Links.h"
#include "production/ProductionStore.h"
#include "production/Values.h"

namespace {

TLinkChoice ChoiceOf(const TStationLink& link) {
    TLinkChoice choice;
    choice.Lan = link.Lan;
    if (link.Lan) {
        const qsizetype colon = link.Item.lastIndexOf(u':');
        choice.Host = link.Item.left(colon);
        choice.LanPort = link.Item.mid(colon + 1).toInt();
    } else {
        // A COM number and a device path alike: "COM3", "COM/dev/ttyUSB0".
        choice.Port = QStringLiteral("COM") + link.Item;
    }
    return choice;
}

}  // namespace

QString TStationLink::Name() const {
    return Lan ? Item
               : QStringLiteral("%1 %2 %3").arg(Item).arg(Baud).arg(Parity.left(1).toUpper());
}

QStringList TStationLink::Arguments() const {
    if (Lan)
        return {QStringLiteral("--lan"), Item};
    return {QStringLiteral("--serial"), Item,  QStringLiteral("--baud"), QString::number(Baud),
            QStringLiteral("--parity"), Parity};
}

QString TStationSettings::File() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Quorrin/station.ini"));
}

TStationSettings TStationSettings::Load() {
    QSettings file(File(), QSettings::IniFormat);
    TStationSettings s;
    s.Name = file.value(QStringLiteral("station/name"), QSysInfo::machineHostName()).toString();
    s.StoreUrl =
        file.value(QStringLiteral("station/store"), TProductionStore::DefaultUrl()).toString();
    s.LastJob = file.value(QStringLiteral("station/last_job")).toString();
    const int links = qMin(file.beginReadArray(QStringLiteral("links")), kMaxLinks);
    for (int i = 0; i < links; ++i) {
        file.setArrayIndex(i);
        TStationLink link;
        link.Lan = file.value(QStringLiteral("kind")).toString() == QStringLiteral("lan");
        link.Item = file.value(QStringLiteral("link")).toString();
        link.Baud = file.value(QStringLiteral("baud"), 9600).toInt();
        link.Parity = file.value(QStringLiteral("parity"), QStringLiteral("none")).toString();
        link.InUse = file.value(QStringLiteral("in_use"), true).toBool();
        s.Links << link;
    }
    file.endArray();
    return s;
}

bool TStationSettings::Save(QString& error) const {
    QDir().mkpath(QFileInfo(File()).absolutePath());
    QSettings file(File(), QSettings::IniFormat);
    file.clear();
    file.setValue(QStringLiteral("station/name"), Name);
    // Never a password: one typed into the URL is not kept.
    file.setValue(QStringLiteral("station/store"), MaskedStoreUrl(StoreUrl));
    file.setValue(QStringLiteral("station/last_job"), LastJob);
    file.beginWriteArray(QStringLiteral("links"), int(Links.size()));
    for (int i = 0; i < Links.size(); ++i) {
        file.setArrayIndex(i);
        const TStationLink& link = Links[i];
        file.setValue(QStringLiteral("kind"),
                      link.Lan ? QStringLiteral("lan") : QStringLiteral("serial"));
        file.setValue(QStringLiteral("link"), link.Item);
        file.setValue(QStringLiteral("baud"), link.Baud);
        file.setValue(QStringLiteral("parity"), link.Parity);
        file.setValue(QStringLiteral("in_use"), link.InUse);
    }
    file.endArray();
    file.sync();
    if (file.status() != QSettings::NoError) {
        error = QCoreApplication::translate("TStationSettings", "%1 cannot be written").arg(File());
        return false;
    }
    return true;
}

QString TStationSettings::Problem() const {
    if (Name.trimmed().isEmpty())
        return QCoreApplication::translate("TStationSettings", "The station has no name.");
    if (Links.isEmpty())
        return QCoreApplication::translate("TStationSettings", "The station has no link.");
    if (Links.size() > kMaxLinks)
        return QCoreApplication::translate("TStationSettings", "A station has at most %1 links.")
            .arg(kMaxLinks);
    const auto [first, end] = UrlPasswordSpan(StoreUrl);
    if (end > first)
        return QCoreApplication::translate(
            "TStationSettings",
            "The store's password belongs in PGPASSWORD or ~/.pgpass, not in the URL.");
    try {
        CheckStoreUrl(StoreUrl);
        std::vector<TLinkChoice> choices;
        QStringList names;
        for (const TStationLink& link : Links) {
            if (link.Item.trimmed().isEmpty())
                return QCoreApplication::translate("TStationSettings", "A link is empty.");
            if (link.Lan && (link.Item.lastIndexOf(u':') <= 0))
                return QCoreApplication::translate("TStationSettings", "%1 is not HOST:PORT.")
                    .arg(link.Item);
            choices.push_back(ChoiceOf(link));
            names << link.Name();
        }
        RefuseOneLinkTwice(choices, names,
                           QCoreApplication::translate("TStationSettings", "links"));
    } catch (const EBadValue& e) {
        return e.Message();
    }
    return QString();
}
