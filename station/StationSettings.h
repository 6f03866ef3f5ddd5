#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One fixture's link as the station's settings keep it: a serial port (a device path or a COM
// number) with its speed and parity, or a LAN address HOST:PORT.
struct TStationLink {
    bool Lan = false;
    QString Item;  // /dev/ttyUSB0, 3, 10.0.0.5:4001
    // Speed and parity as written, checked by TStationSettings::Problem(): a hand-edited file is
    // refused and written back as it was, never changed into something that runs.
    QString Baud = QStringLiteral("9600");
    QString Parity = QStringLiteral("none");
    bool InUse = true;  // switched off for an empty fixture
    // A kind the file gave that is neither serial nor lan: kept, so that the settings are refused
    // and written back as they were, never run as a serial link.
    QString OtherKind;

    // How the link is named on a tile and in messages.
    QString Name() const;
    // The link as quorrin-cli takes it.
    QStringList Arguments() const;
};

// A station PC's own settings, kept in the user's configuration folder: its name, its links (up
// to 16), the store, and the job opened last. They are read as the file has them, also when
// edited by hand; Problem() says what of it cannot run. The store's password is never among them:
// it comes from PGPASSWORD or ~/.pgpass.
struct TStationSettings {
    static constexpr int kMaxLinks = 16;

    QString Name;
    QString StoreUrl;
    QString LastJob;
    QList<TStationLink> Links;

    // $XDG_CONFIG_HOME/Quorrin/station.ini
    static QString File();
    static TStationSettings Load();
    // False, with the reason, when the file cannot be written.
    bool Save(QString& error) const;
    // What is wrong with the settings, in one line naming the link; empty when nothing is.
    // detail, when given, gets the engine's own words where they say more.
    QString Problem(QString* detail = nullptr) const;
};
