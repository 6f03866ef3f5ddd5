#pragma once

#include <QDialog>

#include "station/StationSettings.h"

class QLineEdit;
class QPlainTextEdit;

// The station's name, store and links; a link per line: "serial /dev/ttyUSB0 38400 even" or
// "lan 10.0.0.5:4001". OK is refused, with the reason, while anything does not check.
class TSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TSettingsDialog(const TStationSettings& settings, QWidget* parent = nullptr);
    TStationSettings Settings() const;
    void accept() override;

    // The links of the text, one per line; error set for a line that is none.
    static QList<TStationLink> ParseLinks(const QString& text, QString& error);
    static QString LinksText(const QList<TStationLink>& links);

private:
    TStationSettings FSettings;
    QLineEdit* FName;
    QLineEdit* FStore;
    QPlainTextEdit* FLinks;
};
