#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "production/Runner.h"

struct TProgramSteps;
class TProductionStore;

// One run of program on one controller: the steps in their order (image with read-back, board
// suffix, hour meters, serial-number suffix), each recorded, and the unit's record in the store
// from before the first frame to after the last. It knows the operations; the store knows SQL.
class TProductionRun {
public:
    TProductionRun(const TProgramSteps& steps, const QString& storeUrl, const QString& station);
    ~TProductionRun();

    // Each step as it begins: image, board, hour, suffix.
    std::function<void(const QString& step)> StepBegun;

    // Before anything is sent: opens the store, checks that the series has a free number and
    // records the start. False, with status 8 in the outcome and the store unchanged, when the
    // run must not go on.
    bool Prepare(const QString& link, TOutcome& outcome);
    // The steps. A number is taken only once every earlier step has passed, and committed before
    // its frame leaves. Link errors propagate, with a taken number's outcome recorded as unknown.
    TOutcome Run(TRunner& runner);
    // Records the end of the run; a store that has gone makes the status 9 when frames were sent.
    void Finish(TOutcome& outcome, bool framesSent);
    // The serial number taken for the unit, once one has been.
    std::optional<int> Number() const {
        const QJsonValue number = FSuffix.value(QStringLiteral("number"));
        return number.isDouble() ? std::optional<int>(number.toInt()) : std::nullopt;
    }

private:
    void Step(const QString& name, const QString& result, int attempts,
              const QJsonObject& extra = {});
    TOutcome RunSteps(TRunner& runner);
    void SuffixStep(TRunner& runner, TOutcome& outcome);

    void Begin(const QString& step, const TRunner& runner);

    const TProgramSteps& FSteps;
    const QString FStoreUrl;
    const QString FStation;
    std::unique_ptr<TProductionStore> FStore;
    qint64 FUnit = 0;
    QJsonArray FRecorded;   // every step as the record keeps it
    QJsonObject FSuffix;    // series, number and outcome, for the JSON result
    QString FCurrentStep;   // the step whose frames are on their way, if any
    int FStepAttempts = 0;  // the runner's attempts when that step began
};
