/*
 * Edits a station's name, store URL and links in a dialog, turning the links between one line of
 * text each and TStationLink values. The constructor fills the fields from the settings it is
 * given, using LinksText for the links. accept() parses the text with ParseLinks and carries each
 * link's in-use flag over from the old list. It then has TStationSettings::Problem check the
 * whole, and only when everything passes does it keep the result that Settings() returns. On a
 * refusal a warning box gives the reason and the dialog stays open with FSettings unchanged.
 */
#include "station/SettingsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "production/Links.h"
#include "production/Values.h"
#include "station/StationBox.h"

TSettingsDialog::TSettingsDialog(const TStationSettings& settings, QWidget* parent)
    : QDialog(parent), FSettings(settings) {
    setWindowTitle(tr("Station settings"));
    auto* form = new QFormLayout(this);
    FName = new QLineEdit(settings.Name, this);
    FName->setObjectName(QStringLiteral("name"));
    FStore = new QLineEdit(settings.StoreUrl, this);
    FStore->setObjectName(QStringLiteral("store"));
    FStore->setToolTip(
        tr("sqlite:PATH or postgresql://USER@HOST/DBNAME; the password comes from "
           "PGPASSWORD or ~/.pgpass"));
    FLinks = new QPlainTextEdit(LinksText(settings.Links), this);
    FLinks->setObjectName(QStringLiteral("links"));
    FLinks->setToolTip(
        tr("One link per line: serial PORT [9600|19200|38400] [none|even|odd], or "
           "lan HOST:PORT"));
    form->addRow(tr("Station name"), FName);
    form->addRow(tr("Store"), FStore);
    form->addRow(tr("Links (up to 16)"), FLinks);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSettingsDialog::reject);
    form->addRow(buttons);
}

// Each non-blank line gives one link, and the kind word may be in any case. The first bad line
// stops the parse, sets error and returns an empty list. An all-blank text also returns an empty
// list, but with no error, so the caller must test error and not the list. Example: "serial COM3
// 19200" gives Item COM3 and Baud 19200, and Parity keeps the value a new TStationLink has.
QList<TStationLink> TSettingsDialog::ParseLinks(const QString& text, QString& error) {
    QList<TStationLink> links;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& line : text.split(u'\n')) {
        // Trimming first and skipping empty parts keeps leading spaces from making an empty first
        // word, and any run of spaces or tabs separates the words.
        const QStringList words = line.trimmed().split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        TStationLink link;
        const QString kind = words[0].toLower();
        // A lan line takes exactly one address, so "lan host:1 extra" falls through to the refusal
        // below.
        if (kind == QStringLiteral("lan") && words.size() == 2) {
            link.Lan = true;
            link.Item = words[1];
        } else if (kind == QStringLiteral("serial") && words.size() >= 2 && words.size() <= 4) {
            link.Item = words[1];
            // The command's own checks of a speed and a parity, in the dialog's words.
            if (words.size() >= 3) {
                link.Baud = words[2];
                try {
                    // The check is called only for its throw: its return value is dropped and the
                    // speed is kept as typed.
                    CheckedBaud(QString(), link.Baud);
                } catch (const EBadValue&) {
                    error = tr("%1: the speed is 9600, 19200 or 38400").arg(line.trimmed());
                    return {};
                }
            }
            if (words.size() == 4) {
                // Lowercasing here stores "EVEN" as "even" before it is checked.
                link.Parity = words[3].toLower();
                try {
                    ParityNamed(QString(), link.Parity);
                } catch (const EBadValue&) {
                    error = tr("%1: the parity is none, even or odd").arg(line.trimmed());
                    return {};
                }
            }
        } else {
            error = tr("%1: not \"serial PORT [SPEED] [PARITY]\" or \"lan HOST:PORT\"")
                        .arg(line.trimmed());
            return {};
        }
        links << link;
    }
    return links;
}

// Does the reverse of ParseLinks, one line per link. A serial link is written as kind, port, speed
// and parity, e.g. "serial COM3 9600 none".
QString TSettingsDialog::LinksText(const QList<TStationLink>& links) {
    QStringList lines;
    // A kind the file had and no link has stays in the text, to be refused on OK, not turned
    // into a serial link.
    for (const TStationLink& link : links)
        lines << (link.Lan ? QStringLiteral("lan %1").arg(link.Item)
                           : QStringLiteral("%1 %2 %3 %4")
                                 .arg(link.OtherKind.isEmpty() ? QStringLiteral("serial")
                                                               : link.OtherKind,
                                      link.Item, link.Baud, link.Parity));
    return lines.join(u'\n');
}

TStationSettings TSettingsDialog::Settings() const {
    return FSettings;
}

// Nothing is kept until both the parse and Problem pass.
void TSettingsDialog::accept() {
    TStationSettings settings = FSettings;
    // Trimmed so that spaces around the name or URL are never stored.
    settings.Name = FName->text().trimmed();
    settings.StoreUrl = FStore->text().trimmed();
    QString error;
    QString detail;
    const QList<TStationLink> links = ParseLinks(FLinks->toPlainText(), error);
    if (error.isEmpty()) {
        // A fixture keeps whether it is in use while its link stays.
        settings.Links.clear();
        // Old links are matched on kind and port or address. A link with no match keeps the in-use
        // value a new TStationLink has.
        for (TStationLink link : links) {
            for (const TStationLink& old : FSettings.Links)
                if (old.Lan == link.Lan && old.Item == link.Item)
                    link.InUse = old.InUse;
            settings.Links << link;
        }
        // Runs only when parsing succeeded, so detail stays empty for a line that did not parse.
        error = settings.Problem(&detail);
    }
    if (!error.isEmpty()) {
        StationWarning(this, windowTitle(), error, detail);
        return;
    }
    // FSettings changes only here, so Cancel or a refused OK leaves Settings() returning the
    // values the dialog was given.
    FSettings = settings;
    QDialog::accept();
}
