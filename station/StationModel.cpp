/*
 * Turns the engine's output into what the station shows. TileResultOf reduces one link run's exit
 * status and JSON result to a tile state, a step, a reason and a serial number. ShiftFiguresOf
 * counts records into totals, per-hour runs and passes, the last hour's passes and a first-pass
 * yield. StartOfToday gives local midnight as the UTC string used to ask for those records.
 */
#include "station/StationModel.h"

#include <QJsonArray>
#include <QJsonObject>

#include "production/Runner.h"

TTileResult TileResultOf(const TLinkRunEnd& end, bool expectsNumber) {
    const QJsonObject& json = end.Result;
    TTileResult r;
    r.Exit = end.Exit;
    r.Started = end.Started;
    r.Reason = json.value(QStringLiteral("result")).toString();
    r.Series = json.value(QStringLiteral("series")).toString();
    // Only a JSON number is taken; any other value leaves Number at -1.
    if (json.value(QStringLiteral("number")).isDouble())
        r.Number = json.value(QStringLiteral("number")).toInt();
    // The step that ended the run: the last one recorded that did not pass.
    for (const QJsonValue& step : json.value(QStringLiteral("steps")).toArray())
        if (step.toObject().value(QStringLiteral("result")).toString() != QStringLiteral("ok"))
            r.Step = step.toObject().value(QStringLiteral("step")).toString();
    const QString suffix = json.value(QStringLiteral("suffix_outcome")).toString();
    // Green only on a result that says so in full: its status, its record, and the number the
    // unit received when the job gives one. A run that ended well but said nothing is no pass.
    const bool recorded = json.value(QStringLiteral("exit_status")).toInt(-1) == kRunDone &&
                          json.value(QStringLiteral("record")).isDouble();
    const bool numbered = !expectsNumber || (r.Number >= 0 && suffix == QStringLiteral("ok"));
    // kRunDone is tested first, so a finished run without a full record or a confirmed number is
    // Fail, even when suffix_outcome says pending. Example: a series job with exit done and number
    // 40 but suffix "pending" fails, and a reason of "ok" is replaced.
    if (end.Exit == kRunDone && (!recorded || !numbered)) {
        r.State = TTileResult::TState::Fail;
        if (r.Reason.isEmpty() || r.Reason == QStringLiteral("ok"))
            r.Reason = QStringLiteral("the unit's run gave no complete result");
    } else if (end.Exit == kRunDone) {
        r.State = TTileResult::TState::Pass;
    } else if (end.Exit == kRunNotRecorded || suffix == QStringLiteral("unknown") ||
               suffix == QStringLiteral("pending")) {
        // The controller may hold a number the record cannot confirm.
        r.State = TTileResult::TState::Unresolved;
    } else if (end.Exit == kRunStopped) {
        r.State = TTileResult::TState::Stopped;
    } else {
        r.State = TTileResult::TState::Fail;
    }
    // A run that never started is put at "start" whatever its exit status.
    if (r.Step.isEmpty() && r.State != TTileResult::TState::Pass)
        r.Step = !end.Started             ? QStringLiteral("start")
                 : end.Exit == kRunNoLink ? QStringLiteral("link")
                 : end.Exit == kRunStore  ? QStringLiteral("store")
                                          : QStringLiteral("start");
    return r;
}

QString StartOfToday(const QDateTime& now) {
    // Local midnight of now's date, converted to UTC with milliseconds. At UTC+9 it becomes
    // 15:00:00.000 of the previous day, marked Z.
    return QDateTime(now.date(), QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

TShiftFigures ShiftFiguresOf(const QList<TUnitRecord>& records, const QDateTime& now) {
    TShiftFigures f;
    const QDateTime hourAgo = now.addSecs(-3600);
    for (const TUnitRecord& r : records) {
        // Converted to local time so that its date and hour compare with now.
        const QDateTime started = QDateTime::fromString(r.Started, Qt::ISODateWithMs).toLocalTime();
        // Unresolved is tested before the exit status, so an unresolved run counts only as
        // unresolved.
        const bool passed = !r.Unresolved() && r.ExitStatus == 0;
        if (passed)
            ++f.Passed;
        else if (r.Unresolved())
            ++f.Unresolved;
        else
            ++f.Failed;
        // Only runs started on now's date fill the hour arrays; the totals count every record
        // given.
        if (started.date() == now.date()) {
            const int hour = started.time().hour();
            ++f.RunsByHour[size_t(hour)];
            if (passed)
                ++f.PassedByHour[size_t(hour)];
        }
        // The window is (now minus one hour, now], so runs stamped after now are left out.
        if (passed && started > hourAgo && started <= now)
            ++f.UnitsPerHour;
    }
    const int runs = f.Passed + f.Failed + f.Unresolved;
    // A fraction, not a percentage: 45 passed, 3 failed and 2 unresolved give 45 / 50 = 0.9.
    f.FirstPassYield = runs > 0 ? double(f.Passed) / runs : 0;
    return f;
}
