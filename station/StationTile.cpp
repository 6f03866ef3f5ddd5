/*
 * Draws one fixture's tile and moves it between states: off, ready, running with a progress bar,
 * and a coloured pass, fail, stopped or unresolved result. Show() is the one place that sets the
 * state, big word, detail line, colours and bar visibility, and it clears the engine's tooltip
 * each time. ShowProgress is ignored unless the tile is Running, so SetRunning must come first.
 * The in-use box flips the tile between Off and Ready and passes the change on, and Lock disables
 * the box during a run.
 */
#include "station/StationTile.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "production/Runner.h"

namespace {

// Green, red and amber that read on a factory screen; grey for a fixture switched off.
const char* ColourOf(TStationTile::TState state) {
    switch (state) {
        case TStationTile::TState::Pass:
            return "#1e8e3e";
        case TStationTile::TState::Fail:
        case TStationTile::TState::Stopped:
            return "#c5221f";
        case TStationTile::TState::Unresolved:
            return "#e8a200";
        case TStationTile::TState::Running:
            return "#1a5fb4";
        case TStationTile::TState::Off:
            return "#9a9a9a";
        // Ready leaves the switch and gets the neutral grey returned below.
        case TStationTile::TState::Ready:
            break;
    }
    return "#5f6368";
}

// Why a unit failed, by its run's status, in the operator's language. The engine's own words
// stay behind it, for the engineer.
QString FailureOf(int exit) {
    // Maps the run's exit status to an operator's reason. Any status not listed keeps its number,
    // e.g. 42 reads "the unit's run ended unexpectedly (status 42)".
    switch (exit) {
        case kRunDone:
            return TStationTile::tr("the unit's run gave no complete result");
        case kRunUsage:
            return TStationTile::tr("refused before anything was sent");
        case kRunNoLink:
            return TStationTile::tr("the link could not be opened; nothing was sent");
        case kRunNoAnswer:
            return TStationTile::tr("no answer from the controller");
        case kRunException:
            return TStationTile::tr("the controller refused the request");
        case kRunDiffers:
            return TStationTile::tr("the controller's memory differs from the image");
        case kRunNotWritten:
            return TStationTile::tr("a file of this computer could not be written");
        case kRunStore:
            return TStationTile::tr(
                "the store cannot be used or the series has no number left; nothing was sent "
                "for this step");
        default:
            return TStationTile::tr("the unit's run ended unexpectedly (status %1)").arg(exit);
    }
}

}  // namespace

// Any step name not listed, the empty one included, is named "start".
QString StepName(const QString& step) {
    if (step == QStringLiteral("image"))
        return TStationTile::tr("image");
    if (step == QStringLiteral("board"))
        return TStationTile::tr("board suffix");
    if (step == QStringLiteral("hour"))
        return TStationTile::tr("hour meters");
    if (step == QStringLiteral("suffix"))
        return TStationTile::tr("serial number");
    if (step == QStringLiteral("link"))
        return TStationTile::tr("link");
    if (step == QStringLiteral("store"))
        return TStationTile::tr("store");
    return TStationTile::tr("start");
}

TStationTile::TStationTile(const QString& name, bool inUse, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setMinimumSize(220, 150);
    auto* layout = new QVBoxLayout(this);
    FName = new QLabel(name, this);
    FName->setObjectName(QStringLiteral("name"));
    FWord = new QLabel(this);
    FWord->setObjectName(QStringLiteral("state"));
    FWord->setAlignment(Qt::AlignCenter);
    QFont big = FWord->font();
    big.setPointSize(28);
    big.setBold(true);
    FWord->setFont(big);
    FDetail = new QLabel(this);
    FDetail->setObjectName(QStringLiteral("detail"));
    FDetail->setWordWrap(true);
    FDetail->setAlignment(Qt::AlignCenter);
    FBar = new QProgressBar(this);
    FBar->setTextVisible(false);
    FInUse = new QCheckBox(tr("In use"), this);
    // The keyboard belongs to START: a foot switch wired as Space must never toggle a fixture.
    FInUse->setFocusPolicy(Qt::NoFocus);
    // Set before the toggled connection below, so building the tile emits no InUseChanged.
    FInUse->setChecked(inUse);
    layout->addWidget(FName);
    layout->addWidget(FWord, 1);
    layout->addWidget(FDetail);
    layout->addWidget(FBar);
    layout->addWidget(FInUse);
    // The tile changes its look before emitting, so a listener already sees Off or Ready.
    connect(FInUse, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            SetReady();
        else
            Show(TState::Off, tr("OFF"), tr("empty fixture"));
        emit InUseChanged(on);
    });
    if (inUse)
        SetReady();
    else
        Show(TState::Off, tr("OFF"), tr("empty fixture"));
}

bool TStationTile::InUse() const {
    return FInUse->isChecked();
}

QString TStationTile::StateText() const {
    return FWord->text();
}

QString TStationTile::DetailText() const {
    return FDetail->text();
}

QString TStationTile::EngineText() const {
    return FDetail->toolTip();
}

void TStationTile::Show(TState state, const QString& word, const QString& detail) {
    FState = state;
    // A new state drops the last result's engine words; ShowResult sets them again after calling
    // Show.
    FDetail->setToolTip(QString());
    FWord->setText(word);
    FDetail->setText(detail);
    const QString colour = QString::fromLatin1(ColourOf(state));
    // Result states fill the whole tile and turn its text white. Off, Ready and Running colour
    // only the border and the big word.
    const bool filled = state == TState::Pass || state == TState::Fail ||
                        state == TState::Stopped || state == TState::Unresolved;
    setStyleSheet(filled
                      ? QStringLiteral("TStationTile { background: %1; border-color: %1; } "
                                       "QLabel, QCheckBox { color: white; }")
                            .arg(colour)
                      : QStringLiteral("TStationTile { border-color: %1; } #state { color: %1; }")
                            .arg(colour));
    FBar->setVisible(state == TState::Running);
}

void TStationTile::SetReady() {
    Show(TState::Ready, tr("READY"), QString());
}

void TStationTile::SetRunning() {
    // A 0..0 range shows a busy bar until an image step reports its totals.
    FBar->setRange(0, 0);
    Show(TState::Running, tr("RUNNING"), tr("starting"));
}

void TStationTile::ShowProgress(const TLinkProgress& p) {
    // Progress for a tile that is not running is dropped, so a late report cannot cover a result
    // or an Off tile.
    if (FState != TState::Running)
        return;
    // The image is written, then read back: one bar over both sweeps.
    if (p.Step == QStringLiteral("image") && p.Total > 0) {
        // Writing fills the first half and reading back fills the second. With Total 200, writing
        // 50 gives 50 of 400 and reading 50 gives 250 of 400.
        FBar->setRange(0, 2 * p.Total);
        FBar->setValue(p.What == QStringLiteral("read") ? p.Total + p.Done : p.Done);
        FDetail->setText(p.What == QStringLiteral("read")
                             ? tr("image: reading back %1/%2").arg(p.Done).arg(p.Total)
                             : tr("image: writing %1/%2").arg(p.Done).arg(p.Total));
        return;
    }
    // Steps with no count, or an image step with Total 0, go back to the busy bar and show only
    // the step's name.
    FBar->setRange(0, 0);
    FDetail->setText(StepName(p.Step));
}

void TStationTile::ShowResult(const TTileResult& r) {
    // A negative Number means no serial number was given, which leaves the text empty. Series A
    // with Number 17 reads "A 17".
    const QString number =
        r.Number >= 0 ? QStringLiteral("%1 %2").arg(r.Series).arg(r.Number) : QString();
    switch (r.State) {
        case TTileResult::TState::Pass:
            Show(TState::Pass, tr("PASS"), number.isEmpty() ? tr("no serial number") : number);
            break;
        case TTileResult::TState::Stopped:
            Show(TState::Stopped, tr("STOPPED"), tr("stopped during %1").arg(StepName(r.Step)));
            break;
        case TTileResult::TState::Unresolved:
            Show(TState::Unresolved, tr("UNRESOLVED"),
                 number.isEmpty()
                     ? tr("Set this controller aside: its record could not be completed. Check "
                          "it before it is run again.")
                     : tr("Set this controller aside: it may hold serial number %1. Check it "
                          "before it is run again.")
                           .arg(number));
            break;
        case TTileResult::TState::Fail:
            // When the command-line tool never started, there is no exit status to explain, so a
            // fixed reason stands in for FailureOf.
            Show(TState::Fail, tr("FAIL"),
                 tr("%1: %2").arg(StepName(r.Step),
                                  r.Started ? FailureOf(r.Exit)
                                            : tr("the station's quorrin-cli could not be "
                                                 "started; nothing was sent")));
            break;
    }
    // Set after Show, which clears the tooltip. Every result, passes included, carries the
    // engine's words.
    FDetail->setToolTip(r.Reason);
}

void TStationTile::Lock(bool locked) {
    FInUse->setEnabled(!locked);
}
