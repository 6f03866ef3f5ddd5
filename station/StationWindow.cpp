#include "station/StationWindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "production/ProgramSteps.h"
#include "production/Runner.h"
#include "station/JobEditor.h"
#include "station/RecordsPage.h"
#include "station/SettingsDialog.h"
#include "station/ShiftChart.h"
#include "station/StationBox.h"
#include "station/StationTile.h"

namespace {

// Fewer numbers than this left in the series: the header turns amber.
constexpr int kFewNumbers = 100;

QLabel* HeaderLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 3);
    label->setFont(font);
    return label;
}

}  // namespace

TStationWindow::TStationWindow(const QString& cli, QWidget* parent)
    : QMainWindow(parent), FCli(cli), FRun(cli) {
    setWindowTitle(tr("Quorrin production station"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* header = new QGridLayout;
    FJobLabel = HeaderLabel(central, "job");
    FImageLabel = HeaderLabel(central, "image");
    FSeriesLabel = HeaderLabel(central, "series");
    FStationLabel = HeaderLabel(central, "station");
    FStoreLabel = HeaderLabel(central, "store");
    header->addWidget(FJobLabel, 0, 0);
    header->addWidget(FImageLabel, 0, 1);
    header->addWidget(FSeriesLabel, 0, 2);
    header->addWidget(FStationLabel, 1, 0);
    header->addWidget(FStoreLabel, 1, 1, 1, 2);
    layout->addLayout(header);
    FGrid = new QGridLayout;
    layout->addLayout(FGrid, 1);
    auto* buttons = new QHBoxLayout;
    FStart = new QPushButton(tr("START"), central);
    FStart->setObjectName(QStringLiteral("start"));
    FStop = new QPushButton(tr("STOP"), central);
    FStop->setObjectName(QStringLiteral("stop"));
    for (QPushButton* button : {FStart, FStop}) {
        QFont font = button->font();
        font.setPointSize(24);
        font.setBold(true);
        button->setFont(font);
        button->setMinimumHeight(80);
        button->setFocusPolicy(Qt::NoFocus);
    }
    buttons->addWidget(FStart, 3);
    buttons->addWidget(FStop, 1);
    layout->addLayout(buttons);
    auto* figures = new QHBoxLayout;
    FFigureLabel = HeaderLabel(central, "figures");
    FChart = new TShiftChart(central);
    figures->addWidget(FFigureLabel);
    figures->addWidget(FChart, 1);
    layout->addLayout(figures);
    setCentralWidget(central);

    QMenu* station = menuBar()->addMenu(tr("&Station"));
    FOpenAction = station->addAction(tr("&Open job..."), this, [this] {
        // Qt's own dialog, in the station's language whatever the desktop's.
        QFileDialog dialog(this, tr("Open job"), QFileInfo(FJobFile).absolutePath(),
                           tr("Jobs (*.quorrin-job);;All files (*)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            OpenJob(dialog.selectedFiles().first());
    });
    station->addAction(tr("&Records..."), this, &TStationWindow::ShowRecords);
    station->addSeparator();
    FSettingsAction =
        station->addAction(tr("Station &settings..."), this, &TStationWindow::EditSettings);
    FEditAction = station->addAction(tr("&Edit jobs..."), this, &TStationWindow::EditJobs);
    // START from the keyboard, wherever the focus is: Space, Enter, or F5 from a foot switch wired
    // as a key. A switch held down starts one run, not one per repeat.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return),
                                    QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F5)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, &TStationWindow::StartRun);
    }
    station->addSeparator();
    station->addAction(tr("&Quit"), this, &QWidget::close);

    connect(FStart, &QPushButton::clicked, this, &TStationWindow::StartRun);
    connect(FStop, &QPushButton::clicked, this, &TStationWindow::StopRun);
    connect(&FRun, &TStationRun::Refused, this,
            [this](const QString& message, const QString& detail) {
                ShowRunning(false);
                if (FCloseAfterStop) {
                    close();
                    return;
                }
                Message(message, detail);
            });
    connect(&FRun, &TStationRun::Started, this, [this](const QList<int>& links) {
        FRefusedWords.clear();
        for (const int link : links)
            FTiles[link]->SetRunning();
    });
    connect(&FRun, &TStationRun::Progressed, this,
            [this](int link, const TLinkProgress& p) { FTiles[link]->ShowProgress(p); });
    connect(&FRun, &TStationRun::LinkEnded, this, [this](int link, const TLinkRunEnd& end) {
        if (end.Exit == kRunUsage && FRefusedWords.isEmpty())
            FRefusedWords = end.Result.value(QStringLiteral("result")).toString();
        FTiles[link]->ShowResult(
            TileResultOf(end, !FJob.Values.Value(QStringLiteral("series")).isEmpty()));
    });
    connect(&FRun, &TStationRun::Finished, this, [this] {
        ShowRunning(false);
        Refresh();
        if (FCloseAfterStop) {
            close();
            return;
        }
        // Units refused before anything was sent: most often the job or its image changed after
        // START's check. The operator reads why once, not only on each red tile.
        if (!FRefusedWords.isEmpty()) {
            if (const auto refusal = JobRefusal(FJob))
                Message(refusal->Text, refusal->Detail);
            else
                Message(tr("A fixture's run was refused before anything was sent."), FRefusedWords);
        }
    });
    connect(&FReading, &QFutureWatcher<TStoreView>::finished, this, [this] {
        FView = FReading.result();
        FFigures = ShiftFiguresOf(FView.Today, QDateTime::currentDateTime());
        ShowHeader();
        FReadingOn = false;
        if (FRefreshAgain) {
            FRefreshAgain = false;
            Refresh();
            return;
        }
        emit FiguresUpdated();
    });
    // The figures are today's and the series is shared with other stations: they are read again
    // every minute while no run is on, so that neither goes stale over midnight or while the
    // other stations run.
    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("figuresClock"));
    clock->setInterval(60000);
    connect(clock, &QTimer::timeout, this, [this] {
        if (!FRun.Busy())
            Refresh();
    });
    clock->start();
    ApplySettings(TStationSettings::Load());
}

void TStationWindow::ApplySettings(const TStationSettings& settings) {
    FSettings = settings;
    BuildTiles();
    ShowHeader();
    Refresh();
}

void TStationWindow::BuildTiles() {
    qDeleteAll(FTiles);
    FTiles.clear();
    const int columns = FSettings.Links.size() <= 4 ? 2 : 4;
    for (int i = 0; i < FSettings.Links.size(); ++i) {
        auto* tile =
            new TStationTile(FSettings.Links[i].Name(), FSettings.Links[i].InUse, centralWidget());
        connect(tile, &TStationTile::InUseChanged, this, [this, i](bool on) {
            FSettings.Links[i].InUse = on;
            // The switch holds for this session either way; the box says the file was not written.
            QString error;
            if (!FSettings.Save(error))
                Message(error);
        });
        FGrid->addWidget(tile, i / columns, i % columns);
        FTiles << tile;
    }
}

bool TStationWindow::OpenJob(const QString& file) {
    if (FRun.Busy())
        return false;
    TJob job;
    try {
        job = ReadJob(file);
    } catch (const EBadValue& e) {
        Message(JobRefusalText(file, nullptr, e), e.Message());
        return false;
    }
    try {
        JobSteps(job);
    } catch (const EBadValue& e) {
        Message(JobRefusalText(file, &job, e), e.Message());
        return false;
    }
    // Another series' count is not shown under this one's name while the store is read.
    if (job.Values.Value(QStringLiteral("series")) != FJob.Values.Value(QStringLiteral("series"))) {
        FView.Series.reset();
        FView.SeriesUnknown = false;
    }
    FJob = job;
    FJobFile = file;
    FSettings.LastJob = QFileInfo(file).absoluteFilePath();
    ShowHeader();
    Refresh();
    // The job is open either way; only the station's next start would not open it again.
    QString error;
    if (!FSettings.Save(error))
        Message(error);
    return true;
}

QString TStationWindow::HeaderText() const {
    return QStringList{FJobLabel->text(), FImageLabel->text(), FSeriesLabel->text(),
                       FStationLabel->text(), FStoreLabel->text()}
        .join(u'\n');
}

void TStationWindow::ShowHeader() {
    const bool job = !FJobFile.isEmpty();
    FJobLabel->setText(job ? tr("Job: %1").arg(FJob.Name) : tr("No job open"));
    const QString image = FJob.Values.Value(QStringLiteral("image"));
    FImageLabel->setText(
        !job ? QString()
        : image.isEmpty()
            ? tr("No image")
            : tr("Image: %1 (%2)").arg(QFileInfo(image).fileName(), FJob.ImageSha256.left(8)));
    const QString series = FJob.Values.Value(QStringLiteral("series"));
    QString colour;
    if (!job || series.isEmpty()) {
        FSeriesLabel->setText(job ? tr("No serial number") : QString());
    } else if (FView.SeriesUnknown) {
        FSeriesLabel->setText(tr("Series %1 is not in the store").arg(series));
        colour = QStringLiteral("#c5221f");
    } else if (!FView.Series) {
        FSeriesLabel->setText(tr("Series %1").arg(series));
    } else {
        const int left = FView.Series->Remaining();
        FSeriesLabel->setText(tr("Series %1: %2 numbers left").arg(series).arg(left));
        colour = left <= 0            ? QStringLiteral("#c5221f")
                 : left < kFewNumbers ? QStringLiteral("#e8a200")
                                      : QString();
    }
    FSeriesLabel->setStyleSheet(
        colour.isEmpty() ? QString() : QStringLiteral("color: %1; font-weight: bold;").arg(colour));
    FStationLabel->setText(tr("Station: %1").arg(FSettings.Name));
    // The store's own words about what went wrong are for the engineer, behind the line.
    FStoreLabel->setText(
        FView.Error.isEmpty()
            ? tr("Store: %1").arg(MaskedStoreUrl(FSettings.StoreUrl))
            : tr("Store: %1 cannot be read").arg(MaskedStoreUrl(FSettings.StoreUrl)));
    FStoreLabel->setToolTip(FView.Error);
    const TShiftFigures& f = FFigures;
    FFigureLabel->setText(tr("Today\nPassed: %1\nFailed: %2\nUnresolved: %3\n"
                             "First-pass yield: %4 %\nUnits per hour: %5")
                              .arg(f.Passed)
                              .arg(f.Failed)
                              .arg(f.Unresolved)
                              .arg(QString::number(100 * f.FirstPassYield, 'f', 1))
                              .arg(f.UnitsPerHour));
    FChart->Show(f, QTime::currentTime().hour());
}

// The store is read away from the window's thread: a server that stops answering delays the
// figures, never the window.
void TStationWindow::Refresh() {
    if (FReadingOn) {
        FRefreshAgain = true;
        return;
    }
    FReadingOn = true;
    const QString url = FSettings.StoreUrl;
    const QString station = FSettings.Name;
    const QString series = FJob.Values.Value(QStringLiteral("series"));
    const QString since = StartOfToday(QDateTime::currentDateTime());
    FReading.setFuture(QtConcurrent::run([url, station, series, since] {
        TStoreView view;
        try {
            const auto store = TProductionStore::Open(url, TStoreUse::Read);
            TRecordFilter filter;
            filter.Since = since;
            filter.Station = station;
            view.Today = store->Records(filter);
            try {
                if (!series.isEmpty())
                    view.Series = store->Series(series);
            } catch (const EStoreRefused&) {
                view.SeriesUnknown = true;
            }
        } catch (const EStore& e) {
            view.Error = e.Message();
        } catch (const EBadValue& e) {
            view.Error = e.Message();
        }
        return view;
    }));
}

void TStationWindow::StartRun() {
    if (FRun.Busy() || !FStart->isEnabled())
        return;
    if (FJobFile.isEmpty()) {
        Message(tr("Open a job first."));
        return;
    }
    QString detail;
    if (const QString problem = FSettings.Problem(&detail); !problem.isEmpty()) {
        Message(problem, detail);
        return;
    }
    // Each tile keeps its last result until its unit starts: a START refused leaves them as they
    // were, an amber one's advice with them.
    QList<int> links;
    for (int i = 0; i < FTiles.size(); ++i)
        if (FTiles[i]->InUse())
            links << i;
    ShowRunning(true);
    // The header shows the job as it was opened: one saved again since then is opened again
    // before it runs, never run under the old header.
    FRun.Start(FSettings, FJob, links);
}

void TStationWindow::StopRun() {
    FRun.Stop();
}

void TStationWindow::closeEvent(QCloseEvent* event) {
    if (!FRun.Busy()) {
        event->accept();
        return;
    }
    event->ignore();
    if (FCloseAfterStop)
        return;
    if (!StationQuestion(this, tr("Quorrin production station"),
                         tr("A run is on. Stop every fixture after its current step and close?")))
        return;
    // The run may have ended while the question was open: then the window closes now.
    if (!FRun.Busy()) {
        event->accept();
        return;
    }
    FCloseAfterStop = true;
    FRun.Stop();
}

void TStationWindow::ShowRunning(bool running) {
    for (TStationTile* tile : FTiles)
        tile->Lock(running);
    FStart->setEnabled(!running);
    for (QAction* action : {FOpenAction, FSettingsAction, FEditAction})
        action->setEnabled(!running);
}

void TStationWindow::Message(const QString& text, const QString& detail) {
    StationWarning(this, tr("Quorrin production station"), text, detail);
}

void TStationWindow::EditSettings() {
    if (FRun.Busy())
        return;
    TSettingsDialog dialog(FSettings, this);
    if (dialog.exec() == QDialog::Accepted) {
        QString error;
        TStationSettings settings = dialog.Settings();
        settings.LastJob = FSettings.LastJob;
        const bool saved = settings.Save(error);
        ApplySettings(settings);
        if (!saved)
            Message(error);
    }
}

void TStationWindow::EditJobs() {
    TJobEditor editor(FJobFile, this);
    editor.exec();
    // Whatever name the editor saved under, the open job is read again as it now is.
    if (!editor.SavedFile().isEmpty() && !FJobFile.isEmpty())
        OpenJob(FJobFile);
}

void TStationWindow::ShowRecords() {
    TRecordsPage page(FCli, FSettings.StoreUrl, FJob.Name, FSettings.Name, this);
    page.exec();
}
