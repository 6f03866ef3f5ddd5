#include <gtest/gtest.h>

#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include "station/ShiftChart.h"

namespace {

// The chart shows each hour of today up to the current one: passed and not passed runs stacked,
// the hour's share of passed runs as a point; the hours still to come are empty, and a later
// Show replaces what an earlier one drew.
TEST(StationShiftChart, EachHourUpToTheCurrentOneShowsItsRunsAndItsYield) {
    TShiftFigures f;
    f.RunsByHour[8] = 4;
    f.PassedByHour[8] = 3;
    f.RunsByHour[9] = 2;
    f.RunsByHour[10] = 5;
    f.PassedByHour[10] = 5;
    f.RunsByHour[11] = 9;  // a run stamped after the clock's hour
    f.PassedByHour[11] = 9;
    TShiftChart chart;
    QStackedBarSeries* bars = nullptr;
    QLineSeries* line = nullptr;
    for (QAbstractSeries* series : chart.chart()->series()) {
        if (!bars)
            bars = qobject_cast<QStackedBarSeries*>(series);
        if (!line)
            line = qobject_cast<QLineSeries*>(series);
    }
    ASSERT_TRUE(bars && line);
    ASSERT_EQ(bars->barSets().size(), 2);
    auto values = [](QBarSet* set) {
        QList<qreal> v;
        for (int i = 0; i < set->count(); ++i)
            v << set->at(i);
        return v;
    };
    auto highest = [&] {
        for (QAbstractAxis* axis : bars->attachedAxes())
            if (auto* units = qobject_cast<QValueAxis*>(axis))
                return units->max();
        return -1.0;
    };

    chart.Show(f, 10);
    QList<qreal> passed(24, 0);
    QList<qreal> other(24, 0);
    passed[8] = 3;
    other[8] = 1;
    other[9] = 2;
    passed[10] = 5;
    EXPECT_EQ(values(bars->barSets()[0]), passed);
    EXPECT_EQ(values(bars->barSets()[1]), other);
    EXPECT_EQ(line->points(), (QList<QPointF>{{8, 75}, {9, 0}, {10, 100}}));
    EXPECT_EQ(highest(), 5);

    chart.Show(TShiftFigures(), 0);
    EXPECT_EQ(values(bars->barSets()[0]), QList<qreal>(24, 0));
    EXPECT_EQ(values(bars->barSets()[1]), QList<qreal>(24, 0));
    EXPECT_TRUE(line->points().isEmpty());
}

}  // namespace
