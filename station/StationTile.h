#pragma once

#include <QFrame>

#include "production/UnitRun.h"
#include "station/StationModel.h"

class QCheckBox;
class QLabel;
class QProgressBar;

// One fixture: its link's name, and its state in letters readable from across a room. It keeps
// its last result until the next start.
class TStationTile : public QFrame {
    Q_OBJECT
public:
    enum class TState { Off, Ready, Running, Pass, Fail, Stopped, Unresolved };

    TStationTile(const QString& name, bool inUse, QWidget* parent = nullptr);

    bool InUse() const;
    TState State() const { return FState; }
    // The big word and the line under it, as shown.
    QString StateText() const;
    QString DetailText() const;
    // The engine's own words about the last result, behind the line (a tooltip).
    QString EngineText() const;

    void SetReady();
    void SetRunning();
    void ShowProgress(const TLinkProgress& progress);
    void ShowResult(const TTileResult& result);
    // While a run is on, a fixture cannot be switched on or off.
    void Lock(bool locked);

signals:
    void InUseChanged(bool inUse);

private:
    void Show(TState state, const QString& word, const QString& detail);

    TState FState = TState::Ready;
    QLabel* FName;
    QLabel* FWord;
    QLabel* FDetail;
    QProgressBar* FBar;
    QCheckBox* FInUse;
};

// The translated name of a production step.
QString StepName(const QString& step);
