#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QMainWindow>
#include <QString>

#include "production/ProductionJob.h"
#include "production/ProductionStore.h"
#include "station/StationModel.h"
#include "station/StationRun.h"
#include "station/StationSettings.h"

class QGridLayout;
class QLabel;
class QPushButton;
class TShiftChart;
class TStationTile;

// The operator's screen of one station PC: the job's header, one tile per fixture, START and
// STOP, and the shift's figures. The line engineer's job editor, the records and the station's
// settings are reached from the menu.
class TStationWindow : public QMainWindow {
    Q_OBJECT
public:
    // cli: the quorrin-cli that runs each unit.
    explicit TStationWindow(const QString& cli, QWidget* parent = nullptr);

    // Opens a job for the next runs; false, with a message box, when it does not check.
    bool OpenJob(const QString& file);
    void StartRun();
    void StopRun();
    bool Running() const { return FRun.Busy(); }

    const QList<TStationTile*>& Tiles() const { return FTiles; }
    QPushButton* StartButton() const { return FStart; }
    QPushButton* StopButton() const { return FStop; }
    const TShiftFigures& Figures() const { return FFigures; }
    QString HeaderText() const;
    // Store reads under way (the figures, the series' remaining numbers).
    bool Refreshing() const { return FReadingOn; }
    void ApplySettings(const TStationSettings& settings);

signals:
    // After every run, once its figures have been read again.
    void FiguresUpdated();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct TStoreView {
        QString Error;
        std::optional<TSeriesState> Series;
        bool SeriesUnknown = false;  // the store has no series of the job's name
        QList<TUnitRecord> Today;
    };
    void BuildTiles();
    void ShowHeader();
    void Refresh();
    void EditSettings();
    void EditJobs();
    void ShowRecords();
    // text: the operator's sentence; detail: the engine's words under it, for the engineer.
    void Message(const QString& text, const QString& detail = QString());
    // While a run is on, START, the fixtures' switches and the job and settings menus rest.
    void ShowRunning(bool running);

    QString FCli;
    TStationSettings FSettings;
    QString FJobFile;
    TJob FJob;
    TStationRun FRun;
    QList<TStationTile*> FTiles;
    QGridLayout* FGrid;
    QLabel* FJobLabel;
    QLabel* FImageLabel;
    QLabel* FSeriesLabel;
    QLabel* FStationLabel;
    QLabel* FStoreLabel;
    QLabel* FFigureLabel;
    QAction* FOpenAction;
    QAction* FSettingsAction;
    QAction* FEditAction;
    QPushButton* FStart;
    QPushButton* FStop;
    TShiftChart* FChart;
    TShiftFigures FFigures;
    TStoreView FView;
    QFutureWatcher<TStoreView> FReading;
    bool FRefreshAgain = false;
    bool FReadingOn = false;  // from a read's start until its result is shown
    bool FCloseAfterStop = false;
    // The command's words of the first unit of the last run refused before anything was sent.
    QString FRefusedWords;
};
