#pragma once

#include <QChartView>

#include "station/StationModel.h"

class QBarSet;
class QLineSeries;

// Units and yield for each hour of the shift so far: bars of runs passed and failed, a line of
// the hour's yield.
class TShiftChart : public QChartView {
    Q_OBJECT
public:
    explicit TShiftChart(QWidget* parent = nullptr);
    void Show(const TShiftFigures& figures, int currentHour);

private:
    QBarSet* FPassed;
    QBarSet* FOther;
    QLineSeries* FYield;
};
