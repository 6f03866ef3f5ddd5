/*
 * Draws one day's hours as stacked bars of passed and not-passed runs, with a yield-percentage
 * line over them. The constructor builds the chart once and keeps the two bar sets and the line.
 * Show replaces their data on each call and rescales the units axis to the busiest hour.
 */
#include "station/ShiftChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

TShiftChart::TShiftChart(QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    // Appended to the series first, so passed runs sit at the bottom of each stack.
    FPassed = new QBarSet(tr("passed"));
    FPassed->setColor(QColor(0x1e, 0x8e, 0x3e));
    FOther = new QBarSet(tr("not passed"));
    FOther->setColor(QColor(0xc5, 0x22, 0x1f));
    auto* bars = new QStackedBarSeries;
    bars->append(FPassed);
    bars->append(FOther);
    chart->addSeries(bars);
    FYield = new QLineSeries;
    FYield->setName(tr("yield %"));
    // One hour of data is one point: shown as a dot.
    FYield->setPointsVisible(true);
    chart->addSeries(FYield);
    auto* hours = new QBarCategoryAxis;
    QStringList names;
    for (int h = 0; h < 24; ++h)
        names << QString::number(h);
    hours->append(names);
    chart->addAxis(hours, Qt::AlignBottom);
    bars->attachAxis(hours);
    // Shared by both bar sets; Show sets its range.
    auto* units = new QValueAxis;
    units->setLabelFormat(QStringLiteral("%d"));
    units->setTickCount(3);
    units->setTitleText(tr("units"));
    chart->addAxis(units, Qt::AlignLeft);
    bars->attachAxis(units);
    auto* yield = new QValueAxis;
    yield->setRange(0, 100);
    yield->setTickCount(3);
    yield->setTitleText(tr("yield %"));
    chart->addAxis(yield, Qt::AlignRight);
    FYield->attachAxis(yield);
    auto* hourPoints = new QValueAxis;
    hourPoints->setRange(-0.5, 23.5);
    hourPoints->setVisible(false);
    chart->addAxis(hourPoints, Qt::AlignBottom);
    FYield->attachAxis(hourPoints);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    // Below this the axes' numbers give way to ellipses.
    setMinimumHeight(300);
}

// Example: if hour 9 had 20 runs and 17 passed, the bars get 17 and 3 and the line gets the point
// (9, 85). Hours without runs get no point, so the line joins only the hours that had runs.
void TShiftChart::Show(const TShiftFigures& f, int currentHour) {
    QList<qreal> passed;
    QList<qreal> other;
    QList<QPointF> yield;
    // Starting at 1 gives an empty day the range 0 to 1 and not 0 to 0.
    int highest = 1;
    for (int h = 0; h < 24; ++h) {
        // The hours still to come are empty, in the bars as in the line: runs stamped later than
        // the clock (a clock set back) are not shown as the future's.
        const int runs = h <= currentHour ? f.RunsByHour[size_t(h)] : 0;
        const int ok = h <= currentHour ? f.PassedByHour[size_t(h)] : 0;
        passed << ok;
        // Not-passed covers both failed and unresolved runs.
        other << runs - ok;
        highest = qMax(highest, runs);
        if (runs > 0)
            yield << QPointF(h, 100.0 * ok / runs);
    }
    // All old values are removed before the 24 new ones are appended.
    FPassed->remove(0, FPassed->count());
    FPassed->append(passed);
    FOther->remove(0, FOther->count());
    FOther->append(other);
    FYield->replace(yield);
    // The first vertical axis is the units axis, added before the yield axis, which keeps its
    // range of 0 to 100.
    const auto axes = chart()->axes(Qt::Vertical);
    if (!axes.isEmpty())
        static_cast<QValueAxis*>(axes.first())->setRange(0, highest);
}
