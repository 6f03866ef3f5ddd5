#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTranslator>

#include "production/Runner.h"
#include "station/StationTile.h"

namespace {

// A unit's end as its run reports it: the status, the steps recorded, the suffix's outcome and
// the number taken.
TLinkRunEnd End(int exit, const QString& step, const QString& suffix = QString(), int number = -1,
                bool recorded = true) {
    QJsonObject json{{QStringLiteral("exit_status"), exit},
                     {QStringLiteral("result"), QStringLiteral("the engine's own words")}};
    if (recorded)
        json.insert(QStringLiteral("record"), 12);
    QJsonArray steps;
    if (!step.isEmpty())
        steps.append(QJsonObject{{QStringLiteral("step"), QStringLiteral("image")},
                                 {QStringLiteral("result"), QStringLiteral("ok")}});
    if (!step.isEmpty() && step != QStringLiteral("image-ok"))
        steps.append(QJsonObject{{QStringLiteral("step"), step},
                                 {QStringLiteral("result"), QStringLiteral("no")}});
    json.insert(QStringLiteral("steps"), steps);
    if (!suffix.isEmpty())
        json.insert(QStringLiteral("suffix_outcome"), suffix);
    if (number >= 0) {
        json.insert(QStringLiteral("series"), QStringLiteral("J"));
        json.insert(QStringLiteral("number"), number);
    }
    TLinkRunEnd end;
    end.Exit = exit;
    end.Result = json;
    return end;
}

// Which colour a unit's end turns its tile, and what the tile says, for every way a unit ends:
// green only for a complete result; amber wherever the controller may hold a number the record
// cannot confirm, before stopped or failed; in Korean every line reads in Korean, with the
// engine's words kept behind it.
TEST(StationTile, EveryEndOfAUnitHasItsColourAndItsWordsInBothLanguages) {
    using S = TStationTile::TState;
    const struct {
        TLinkRunEnd End;
        bool ExpectsNumber;
        S State;
        QString Detail;  // in English
    } cases[] = {
        {End(kRunDone, QStringLiteral("image-ok"), QStringLiteral("ok"), 7), true, S::Pass,
         QStringLiteral("J 7")},
        {End(kRunDone, QStringLiteral("image-ok")), false, S::Pass,
         QStringLiteral("no serial number")},
        // Ended well, but without the record, or without the number the job gives.
        {End(kRunDone, QStringLiteral("image-ok"), QStringLiteral("ok"), 7, false), true, S::Fail,
         QStringLiteral("start: the unit's run gave no complete result")},
        {End(kRunDone, QStringLiteral("image-ok")), true, S::Fail,
         QStringLiteral("start: the unit's run gave no complete result")},
        {End(kRunNotRecorded, QStringLiteral("suffix"), QStringLiteral("ok"), 8), true,
         S::Unresolved,
         QStringLiteral("Set this controller aside: it may hold serial number J 8. Check it "
                        "before it is run again.")},
        {End(kRunNotRecorded, QString()), true, S::Unresolved,
         QStringLiteral("Set this controller aside: its record could not be completed. Check it "
                        "before it is run again.")},
        {End(kRunNoAnswer, QStringLiteral("suffix"), QStringLiteral("unknown"), 9), true,
         S::Unresolved,
         QStringLiteral("Set this controller aside: it may hold serial number J 9. Check it "
                        "before it is run again.")},
        // Stopped with the suffix's frame on its way: the number may be held.
        {End(kRunStopped, QStringLiteral("suffix"), QStringLiteral("pending"), 10), true,
         S::Unresolved,
         QStringLiteral("Set this controller aside: it may hold serial number J 10. Check it "
                        "before it is run again.")},
        {End(kRunStopped, QStringLiteral("image")), true, S::Stopped,
         QStringLiteral("stopped during image")},
        // The controller refused the number: it holds none.
        {End(kRunException, QStringLiteral("suffix"), QStringLiteral("failed"), 11), true, S::Fail,
         QStringLiteral("serial number: the controller refused the request")},
        {End(kRunDiffers, QStringLiteral("image")), true, S::Fail,
         QStringLiteral("image: the controller's memory differs from the image")},
        {End(kRunNoLink, QString(), QString(), -1, false), true, S::Fail,
         QStringLiteral("link: the link could not be opened; nothing was sent")},
        {End(kRunStore, QString(), QString(), -1, false), true, S::Fail,
         QStringLiteral("store: the store cannot be used or the series has no number left; "
                        "nothing was sent for this step")},
        {End(kRunUsage, QString(), QString(), -1, false), true, S::Fail,
         QStringLiteral("start: refused before anything was sent")},
        {End(134, QString(), QString(), -1, false), true, S::Fail,
         QStringLiteral("start: the unit's run ended unexpectedly (status 134)")},
    };
    QTranslator korean;
    ASSERT_TRUE(korean.load(QStringLiteral(":/i18n/quorrin-station_ko.qm")));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const auto& c : cases) {
        const TTileResult result = TileResultOf(c.End, c.ExpectsNumber);
        SCOPED_TRACE(c.Detail.toStdString());
        TStationTile tile(QStringLiteral("/dev/ttyS0"), true);
        tile.SetRunning();
        tile.ShowResult(result);
        EXPECT_EQ(tile.State(), c.State);
        EXPECT_EQ(tile.DetailText(), c.Detail);
        EXPECT_EQ(tile.EngineText(), QStringLiteral("the engine's own words"));

        QApplication::installTranslator(&korean);
        TStationTile translated(QStringLiteral("/dev/ttyS0"), true);
        translated.ShowResult(result);
        QApplication::removeTranslator(&korean);
        QString shown = translated.StateText() + translated.DetailText();
        // The series' name is the line's own, in any language.
        shown.remove(QStringLiteral("J "));
        EXPECT_FALSE(shown.contains(latin)) << shown.toStdString();
    }
}

}  // namespace
