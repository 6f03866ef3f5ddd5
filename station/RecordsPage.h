#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

#include "production/ProductionStore.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// This job's records, read-only: today's, a series', or the unresolved ones; exported to CSV as
// `quorrin-cli records --csv` writes it.
class TRecordsPage : public QDialog {
    Q_OBJECT
public:
    TRecordsPage(const QString& cli, const QString& storeUrl, const QString& job,
                 const QString& station, QWidget* parent = nullptr);
    // An export under way is abandoned: nothing is written.
    ~TRecordsPage() override;

    // Reads the records the filter chosen names, away from this thread.
    void Reload();
    // Asks for a file and writes the records of the filter chosen to it through quorrin-cli.
    void Export();
    // Writes them to this file; ExportEnded tells how it went.
    void ExportTo(const QString& file);
    bool Reading() const { return FReading.isRunning(); }
    bool Exporting() const { return FExport.state() != QProcess::NotRunning; }
    // The filter the widgets choose; nullopt while a series is chosen without a name.
    std::optional<TRecordFilter> ChosenFilter() const;
    // quorrin-cli's options for that filter, as an export passes them.
    QStringList FilterOptions(const TRecordFilter& filter) const;

signals:
    // A read ended: its records are on the table, or the error line says why not.
    void RecordsShown();
    void ExportEnded(bool written);

private:
    struct TRead {
        QList<TUnitRecord> Records;
        QString Error;
    };
    void Show(const TRead& read);
    void ExportFinished();
    void ShowError(const QString& error);

    const QString FCli;
    const QString FStoreUrl;
    const QString FJob;
    const QString FStation;
    QRadioButton* FToday;
    QRadioButton* FBySeries;
    QRadioButton* FAll;
    QLineEdit* FSeries;
    QCheckBox* FUnresolved;
    QTableWidget* FTable;
    QLabel* FStatus;
    QLabel* FError;
    QPushButton* FExportButton;
    QFutureWatcher<TRead> FReading;
    bool FReadAgain = false;
    QProcess FExport;
    QString FExportFile;
};
