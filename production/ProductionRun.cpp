/*
 * Runs one unit's steps against a controller and records them in a production store: Prepare opens
 * the store and begins the unit's record, Run sends the image, board, hour and suffix steps
 * through a TRunner in that order, and Finish puts the recorded steps into the outcome and closes
 * the record. They are called in that order. FCurrentStep and FStepAttempts hold the step under
 * way and the runner's attempt count when it began, so that a step cut short by a thrown error can
 * still be recorded. FSuffix holds the taken series number and its outcome for the record and the
 * JSON result.
 */
#include "production/ProductionRun.h"

#include <QJsonObject>

#include "operations/SuffixFrames.h"
#include "production/ProductionStore.h"
#include "production/ProgramSteps.h"
#include "protocol/Transaction.h"

TProductionRun::TProductionRun(const TProgramSteps& steps, const QString& storeUrl,
                               const QString& station)
    : FSteps(steps), FStoreUrl(storeUrl), FStation(station) {}

TProductionRun::~TProductionRun() = default;

bool TProductionRun::Prepare(const QString& link, TOutcome& outcome) {
    const TProgramSteps& steps = FSteps;
    try {
        // A used-up series is refused after the store is opened but before the unit's record is
        // begun.
        FStore = TProductionStore::Open(FStoreUrl);
        // A series that is unknown or used up refuses the run before anything is sent or
        // stored: the store stays as it was.
        if (!steps.SeriesName.isEmpty() && FStore->Series(steps.SeriesName).Remaining() <= 0)
            throw EStoreRefused(QStringLiteral("series %1 is used up").arg(steps.SeriesName));
        TUnitStart start;
        start.Station = FStation;
        start.Link = link;
        start.Slave = steps.Slave;
        start.SeriesName = steps.SeriesName;
        // Image fields are filled only when the run writes an image.
        if (steps.Image) {
            start.ImageFile = steps.ImageFile;
            start.ImageModel = steps.MemoryRow;
            start.ImageSha256 = steps.ImageSha256;
        }
        start.HourValues = steps.HourValues;
        start.BoardValues = steps.BoardValues;
        start.Version = QStringLiteral(QUORRIN_VERSION);
        start.Job = steps.JobName;
        start.JobSha256 = steps.JobSha256;
        FUnit = FStore->BeginUnit(start);
    } catch (const EStore& e) {
        // Dropping the store makes Finish skip the record, since no unit was begun.
        FStore.reset();
        outcome.Exit = kRunStore;
        outcome.Result = e.Message();
        return false;
    }
    return true;
}

void TProductionRun::Step(const QString& name, const QString& result, int attempts,
                          const QJsonObject& extra) {
    // Step, result and attempts are inserted after the extra entries, so they win over any extra
    // entry of the same name.
    QJsonObject step = extra;
    step.insert(QStringLiteral("step"), name);
    step.insert(QStringLiteral("result"), result);
    step.insert(QStringLiteral("attempts"), attempts);
    FRecorded.append(step);
}

TOutcome TProductionRun::Run(TRunner& runner) {
    try {
        return RunSteps(runner);
    } catch (...) {
        // The link failed during a step: the record still names it, with what it had tried.
        if (!FCurrentStep.isEmpty())
            Step(FCurrentStep, QStringLiteral("link lost"), runner.Attempts() - FStepAttempts,
                 FCurrentStep == QStringLiteral("suffix") ? FSuffix : QJsonObject());
        throw;
    }
}

TOutcome TProductionRun::RunSteps(TRunner& runner) {
    TOutcome outcome;
    const TProgramSteps& steps = FSteps;
    // begin and done bracket each step: done records "ok" or the outcome's message with the
    // attempts made since begin (7 now, 3 at begin: 4), then clears the step.
    const auto begin = [&](const QString& name) { Begin(name, runner); };
    const auto done = [&](bool ok) {
        Step(FCurrentStep, ok ? QStringLiteral("ok") : outcome.Result,
             runner.Attempts() - FStepAttempts);
        FCurrentStep.clear();
        return ok;
    };
    if (steps.Image) {
        begin(QStringLiteral("image"));
        // Verification runs only after a write that succeeded.
        const bool ok = runner.WriteSweep(steps.MemoryRow, steps.ImageBytes, outcome) &&
                        runner.Verify(steps.MemoryRow, steps.ImageBytes, outcome);
        if (!done(ok))
            return outcome;
        outcome.Lines << QStringLiteral("image %1 written and verified").arg(steps.ImageFile);
    }
    // The reply buffer is shared by the board and hour steps.
    QByteArray reply;
    if (!steps.BoardRequest.isEmpty()) {
        begin(QStringLiteral("board"));
        if (!done(runner.Ask(steps.BoardRequest, reply, outcome)))
            return outcome;
        outcome.Lines << QStringLiteral("board suffix written: %1").arg(steps.BoardValues);
    }
    if (!steps.HourRequest.isEmpty()) {
        begin(QStringLiteral("hour"));
        if (!done(runner.Ask(steps.HourRequest, reply, outcome)))
            return outcome;
        outcome.Lines << QStringLiteral("hour meters written: %1").arg(steps.HourValues);
    }
    // Reached only when every earlier step succeeded; the first failure returns its outcome.
    if (!steps.SeriesName.isEmpty())
        SuffixStep(runner, outcome);
    return outcome;
}

void TProductionRun::Begin(const QString& step, const TRunner& runner) {
    FCurrentStep = step;
    // The attempt count is cumulative over the run, so each step's attempts are counted from here.
    FStepAttempts = runner.Attempts();
    if (StepBegun)
        StepBegun(step);
}

void TProductionRun::SuffixStep(TRunner& runner, TOutcome& outcome) {
    const QString series = FSteps.SeriesName;
    // A stop is honoured only before a number is taken; after that the suffix frame is always
    // sent.
    if (const int signal = runner.StopAsked ? runner.StopAsked() : 0; signal != 0) {
        outcome.Exit = kRunStopped;
        outcome.Result =
            QStringLiteral("stopped by signal %1 before a number was taken").arg(signal);
        return;
    }
    // Whether any frame was already sent decides whether a store failure leaves the unit
    // unrecorded or merely refused.
    const bool sentBefore = runner.Attempts() > 0;
    int number = 0;
    TSeries taken;
    try {
        // The series is read before its number is taken: its target, year and company build the
        // suffix frame.
        taken = FStore->Series(series).Series;
        number = FStore->TakeNumber(FUnit, series);
    } catch (const EStoreRefused& e) {
        outcome.Exit = kRunStore;
        outcome.Result = e.Message();
        // A refusal is recorded as the suffix step with no attempts, since no frame went out.
        Step(QStringLiteral("suffix"), outcome.Result, 0);
        return;
    } catch (const EStore& e) {
        // The number was not taken; the earlier steps' frames may have been sent.
        outcome.Exit = sentBefore ? kRunNotRecorded : kRunStore;
        outcome.Result = e.Message();
        Step(QStringLiteral("suffix"), outcome.Result, 0);
        return;
    }
    FSuffix = {{QStringLiteral("series"), series}, {QStringLiteral("number"), number}};
    const QByteArray request = BuildSuffixRequest(FSteps.Slave, taken.Target, taken.Year,
                                                  taken.Company, QString::number(number));
    Begin(QStringLiteral("suffix"), runner);
    // Stays "unknown" unless the controller answered or refused every attempt.
    QString suffixOutcome = QStringLiteral("unknown");
    const auto record = [&] {
        FSuffix.insert(QStringLiteral("suffix_outcome"), suffixOutcome);
        FStore->RecordSuffixOutcome(FUnit, suffixOutcome);
    };
    QByteArray reply;
    bool answered = false;
    try {
        // The number is taken: its frame goes out whatever signal has come meanwhile.
        answered = runner.Ask(request, reply, outcome, false);
    } catch (...) {
        // The link failed with the frame on its way: the controller may hold the number.
        try {
            record();
        } catch (const EStore&) {
        }
        throw;
    }
    // Cleared before recording, so that a later throw is not caught by Run and recorded again as a
    // lost link.
    FCurrentStep.clear();
    // Failed only when the controller refused every attempt; an attempt that went unanswered may
    // have been carried out, and the unit is then unresolved.
    if (answered)
        suffixOutcome = QStringLiteral("ok");
    else if (outcome.Exit == kRunException)
        suffixOutcome = QStringLiteral("failed");
    else
        outcome.Result += QStringLiteral("; the controller may hold number %1 of series %2")
                              .arg(number)
                              .arg(series);
    Step(QStringLiteral("suffix"), answered ? QStringLiteral("ok") : outcome.Result,
         runner.Attempts() - FStepAttempts, FSuffix);
    try {
        // A store that cannot take the outcome leaves the unit not recorded, and the message names
        // the number, the series and its outcome.
        record();
    } catch (const EStore& e) {
        outcome.Exit = kRunNotRecorded;
        outcome.Result = QStringLiteral("number %1 of series %2 is %3, but %4")
                             .arg(number)
                             .arg(series, suffixOutcome, e.Message());
        return;
    }
    if (answered)
        outcome.Lines << QStringLiteral(
                             "serial-number suffix written: series %1 number %2 "
                             "(%3%4%5)")
                             .arg(series)
                             .arg(number)
                             .arg(taken.Year, taken.Company)
                             .arg(number, 5, 10, QLatin1Char('0'));
}

void TProductionRun::Finish(TOutcome& outcome, bool framesSent) {
    // The suffix entries go into the JSON result even when no store was opened.
    for (auto it = FSuffix.begin(); it != FSuffix.end(); ++it)
        outcome.Json.insert(it.key(), it.value());
    outcome.Json.insert(QStringLiteral("steps"), FRecorded);
    // No store means Prepare failed and no unit was begun, so there is no record to finish.
    if (!FStore)
        return;
    outcome.Json.insert(QStringLiteral("record"), FUnit);
    try {
        FStore->FinishUnit(FUnit, FRecorded, outcome.Exit);
    } catch (const EStore& e) {
        // A store already found gone has been named once.
        if (outcome.Exit != kRunNotRecorded)
            outcome.Result += QStringLiteral("; ") + e.Message();
        // With frames sent, a record that cannot be finished leaves the unit not recorded; with
        // none, the run was only refused by the store.
        outcome.Exit = framesSent ? kRunNotRecorded : kRunStore;
    }
}
