/*
 * Holds the station's configuration in an INI file under the user's generic config location. Load
 * reads the name, store, last job and the array of links, with defaults for missing keys. Save
 * clears the file and writes all of them back. Problem checks everything before a run and returns
 * the first problem as a sentence. A link kind other than serial or lan is kept in OtherKind, so
 * Save writes it back unchanged and Problem refuses it.
 */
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

namespace {}  // namespace

QString TStationLink::Name() const {
    // A serial link shows its speed and the parity's first letter: "COM3 9600 E" for even. A lan
    // link shows just its address.
    return Lan ? Item : QStringLiteral("%1 %2 %3").arg(Item, Baud, Parity.left(1).toUpper());
}

// Serial options always carry both speed and parity, as stored.
QStringList TStationLink::Arguments() const {
    if (Lan)
        return {QStringLiteral("--lan"), Item};
    return {QStringLiteral("--serial"), Item,  QStringLiteral("--baud"), Baud,
            QStringLiteral("--parity"), Parity};
}

// On Linux this is ~/.config/Quorrin/station.ini.
QString TStationSettings::File() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Quorrin/station.ini"));
}

TStationSettings TStationSettings::Load() {
    QSettings file(File(), QSettings::IniFormat);
    TStationSettings s;
    // A missing name becomes the host name, and a missing store becomes the production store's
    // default URL.
    s.Name = file.value(QStringLiteral("station/name"), QSysInfo::machineHostName()).toString();
    s.StoreUrl =
        file.value(QStringLiteral("station/store"), TProductionStore::DefaultUrl()).toString();
    s.LastJob = file.value(QStringLiteral("station/last_job")).toString();
    // Every link the file has, with its values as written: a hand-edited speed or parity is
    // refused by Problem() before a run, not by the command at each unit.
    const int links = file.beginReadArray(QStringLiteral("links"));
    for (int i = 0; i < links; ++i) {
        file.setArrayIndex(i);
        TStationLink link;
        // No kind is a serial link, as no speed is 9600.
        const QString kind =
            file.value(QStringLiteral("kind"), QStringLiteral("serial")).toString();
        // Compared without case, so "LAN" is lan and "Serial" is serial. Any other word leaves Lan
        // false and is kept in OtherKind.
        link.Lan = kind.compare(QStringLiteral("lan"), Qt::CaseInsensitive) == 0;
        if (!link.Lan && kind.compare(QStringLiteral("serial"), Qt::CaseInsensitive) != 0)
            link.OtherKind = kind;
        link.Item = file.value(QStringLiteral("link")).toString();
        link.Baud = file.value(QStringLiteral("baud"), QStringLiteral("9600")).toString();
        link.Parity = file.value(QStringLiteral("parity"), QStringLiteral("none")).toString();
        // A link written before the in_use key existed counts as in use.
        link.InUse = file.value(QStringLiteral("in_use"), true).toBool();
        s.Links << link;
    }
    file.endArray();
    return s;
}

bool TStationSettings::Save(QString& error) const {
    // The directory is made so that QSettings can create the file. A failure shows up at the
    // status check below.
    QDir().mkpath(QFileInfo(File()).absolutePath());
    QSettings file(File(), QSettings::IniFormat);
    // Clearing removes keys that are not written again, such as links beyond the new count when
    // the old list was longer.
    file.clear();
    file.setValue(QStringLiteral("station/name"), Name);
    // Never a password: one typed into the URL is not kept.
    file.setValue(QStringLiteral("station/store"), MaskedStoreUrl(StoreUrl));
    file.setValue(QStringLiteral("station/last_job"), LastJob);
    file.beginWriteArray(QStringLiteral("links"), int(Links.size()));
    for (int i = 0; i < Links.size(); ++i) {
        file.setArrayIndex(i);
        const TStationLink& link = Links[i];
        // OtherKind is written first, so an unknown kind survives a load and save.
        file.setValue(QStringLiteral("kind"), !link.OtherKind.isEmpty() ? link.OtherKind
                                              : link.Lan                ? QStringLiteral("lan")
                                                                        : QStringLiteral("serial"));
        file.setValue(QStringLiteral("link"), link.Item);
        file.setValue(QStringLiteral("baud"), link.Baud);
        file.setValue(QStringLiteral("parity"), link.Parity);
        file.setValue(QStringLiteral("in_use"), link.InUse);
    }
    file.endArray();
    // Syncing writes the file now, so status() reports this write's errors.
    file.sync();
    if (file.status() != QSettings::NoError) {
        error = QCoreApplication::translate("TStationSettings", "%1 cannot be written").arg(File());
        return false;
    }
    return true;
}

// The checks run in order and return at the first failure; an empty string means everything
// passed. detail is set only when an engine check throws, and only if it is not null.
QString TStationSettings::Problem(QString* detail) const {
    if (Name.trimmed().isEmpty())
        return QCoreApplication::translate("TStationSettings", "The station has no name.");
    if (Links.isEmpty())
        return QCoreApplication::translate("TStationSettings", "The station has no link.");
    if (Links.size() > kMaxLinks)
        return QCoreApplication::translate("TStationSettings", "A station has at most %1 links.")
            .arg(kMaxLinks);
    // A span with end beyond first means a password is in the URL. It is refused with its own
    // reason before the URL's form is checked.
    const auto [first, end] = UrlPasswordSpan(StoreUrl);
    if (end > first)
        return QCoreApplication::translate(
            "TStationSettings",
            "The store's password belongs in PGPASSWORD or ~/.pgpass, not in the URL.");
    try {
        CheckStoreUrl(StoreUrl);
    } catch (const EBadValue& e) {
        if (detail != nullptr)
            *detail = e.Message();
        return QCoreApplication::translate(
            "TStationSettings",
            "The store is not sqlite:PATH or postgresql://USER@HOST/DBNAME as it should be.");
    }
    // Each link checked as the command checks its options, worded for the station's people.
    std::vector<TLinkChoice> choices;
    QStringList names;
    for (qsizetype i = 0; i < Links.size(); ++i) {
        const TStationLink& link = Links[i];
        // The one-based name passed to the engine's checks, so their messages in detail say "link
        // 2" for index 1.
        const QString shown = QStringLiteral("link %1").arg(i + 1);
        if (link.Item.trimmed().isEmpty())
            return QCoreApplication::translate("TStationSettings", "A link is empty.");
        if (!link.OtherKind.isEmpty())
            return QCoreApplication::translate("TStationSettings",
                                               "Link %1 (%2): the kind is serial or lan, not %3.")
                .arg(i + 1)
                .arg(link.Item, link.OtherKind);
        // The command takes a comma as a list of links: one fixture would program several.
        if (link.Item.contains(u','))
            return QCoreApplication::translate("TStationSettings",
                                               "Link %1 (%2): one port or address, without a "
                                               "comma.")
                .arg(i + 1)
                .arg(link.Item);
        // Filled according to kind, for the duplicate check after the loop.
        TLinkChoice choice;
        try {
            if (link.Lan)
                choice = LanChoiceOf(shown, link.Item);
            else
                choice.Port = SerialPortName(shown, link.Item);
        } catch (const EBadValue& e) {
            if (detail != nullptr)
                *detail = e.Message();
            return (link.Lan ? QCoreApplication::translate(
                                   "TStationSettings",
                                   "Link %1 (%2): not HOST:PORT with a port from 1 to 65535.")
                             : QCoreApplication::translate(
                                   "TStationSettings",
                                   "Link %1 (%2): not a COM number from 1 to 255 or a device "
                                   "path."))
                .arg(i + 1)
                .arg(link.Item);
        }
        if (!link.Lan) {
            try {
                // The parsed speed and parity are stored in the choice, so the duplicate check
                // sees the engine's values and not the raw text.
                choice.Baud = CheckedBaud(shown, link.Baud);
            } catch (const EBadValue&) {
                return QCoreApplication::translate("TStationSettings",
                                                   "Link %1 (%2): the speed is 9600, 19200 or "
                                                   "38400, not %3.")
                    .arg(i + 1)
                    .arg(link.Item, link.Baud);
            }
            try {
                choice.Parity = ParityNamed(shown, link.Parity);
            } catch (const EBadValue&) {
                return QCoreApplication::translate("TStationSettings",
                                                   "Link %1 (%2): the parity is none, even or "
                                                   "odd, not %3.")
                    .arg(i + 1)
                    .arg(link.Item, link.Parity);
            }
        }
        choices.push_back(choice);
        names << link.Name();
    }
    try {
        // Runs only after every link has passed on its own, comparing the parsed choices; names
        // supplies the wording of its message.
        RefuseOneLinkTwice(choices, names,
                           QCoreApplication::translate("TStationSettings", "links"));
    } catch (const EBadValue& e) {
        if (detail != nullptr)
            *detail = e.Message();
        return QCoreApplication::translate("TStationSettings",
                                           "Two links name the same port or address.");
    }
    // An empty string tells the caller that nothing is wrong.
    return QString();
}
