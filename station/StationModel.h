#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

#include "production/LinkRuns.h"
#include "production/ProductionStore.h"

// What a tile shows of a unit that ended, from its run's result.
struct TTileResult {
    enum class TState { Pass, Fail, Stopped, Unresolved };
    TState State = TState::Fail;
    int Exit = -1;        // the unit's run's status
    bool Started = true;  // false: quorrin-cli could not be started for it
    QString Step;         // the step that failed or was under way, as the record names it
    QString Reason;       // one line, in the engine's words
    QString Series;
    int Number = -1;  // the serial number the unit received or may hold; -1: none
};

// expectsNumber: the job has a series, so a unit passes only with the number it received.
TTileResult TileResultOf(const TLinkRunEnd& end, bool expectsNumber);

// The shift's figures from this station's records of today.
struct TShiftFigures {
    int Passed = 0;
    int Failed = 0;
    int Unresolved = 0;
    // Runs that passed, of all runs; 0 without any.
    double FirstPassYield = 0;
    // Units passed within the last hour.
    int UnitsPerHour = 0;
    // For each hour of the day: runs started and runs passed.
    std::array<int, 24> RunsByHour{};
    std::array<int, 24> PassedByHour{};
};

// now is local time; records' times are UTC.
TShiftFigures ShiftFiguresOf(const QList<TUnitRecord>& records, const QDateTime& now);
// The start of today, local time, in UTC as the records filter takes it.
QString StartOfToday(const QDateTime& now);
