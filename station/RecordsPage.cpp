/*
 * A dialog listing production unit records for one job, or all jobs when job is empty. It filters
 * by today at this station, by series, or shows all, optionally only unresolved records. Reload
 * reads the store on a worker thread through QtConcurrent, and FReading hands the result to Show.
 * A Reload during a read sets FReadAgain, so the stale result is dropped and a fresh read starts.
 * Export runs the command-line program FCli with the same filter as options, and ExportFinished
 * writes its standard output to the chosen file. RecordsShown and ExportEnded report the end of
 * each read and export.
 */
#include "station/RecordsPage.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/SafeSave.h"
#include "production/Values.h"
#include "station/StationModel.h"

namespace {

// Times are stored as ISO UTC with milliseconds and shown in local time, for example
// "2024-01-01T12:00:00.000Z" as local wall time. Text that does not parse is shown unchanged.
QString LocalTime(const QString& utc) {
    const QDateTime time = QDateTime::fromString(utc, Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : utc;
}

}  // namespace

TRecordsPage::TRecordsPage(const QString& cli, const QString& storeUrl, const QString& job,
                           const QString& station, QWidget* parent)
    : QDialog(parent), FCli(cli), FStoreUrl(storeUrl), FJob(job), FStation(station) {
    setWindowTitle(job.isEmpty() ? tr("Records of every job") : tr("Records of job %1").arg(job));
    resize(900, 500);
    auto* layout = new QVBoxLayout(this);

    auto* filters = new QHBoxLayout;
    FToday = new QRadioButton(tr("Today, this station"), this);
    FToday->setObjectName(QStringLiteral("today"));
    FBySeries = new QRadioButton(tr("Series:"), this);
    FBySeries->setObjectName(QStringLiteral("bySeries"));
    FSeries = new QLineEdit(this);
    FSeries->setObjectName(QStringLiteral("series"));
    FAll = new QRadioButton(tr("All"), this);
    FAll->setObjectName(QStringLiteral("all"));
    FUnresolved = new QCheckBox(tr("Unresolved only"), this);
    FUnresolved->setObjectName(QStringLiteral("unresolved"));
    // Checked before the connections, so no read starts here; the constructor's last line starts
    // the first one.
    FToday->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{FToday, FBySeries, FSeries, FAll})
        filters->addWidget(w);
    filters->addSpacing(16);
    filters->addWidget(FUnresolved);
    filters->addStretch();
    layout->addLayout(filters);

    FTable = new QTableWidget(0, 9, this);
    FTable->setObjectName(QStringLiteral("records"));
    FTable->setHorizontalHeaderLabels({tr("Id"), tr("Started"), tr("Station"), tr("Link"),
                                       tr("Series"), tr("Number"), tr("Suffix"), tr("Status"),
                                       tr("Job")});
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->verticalHeader()->hide();
    FTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(FTable);

    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("status"));
    layout->addWidget(FStatus);
    FError = new QLabel(this);
    FError->setObjectName(QStringLiteral("error"));
    FError->setStyleSheet(QStringLiteral("color: #c5221f;"));
    FError->setWordWrap(true);
    FError->hide();
    layout->addWidget(FError);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    FExportButton = buttons->addButton(tr("Export CSV..."), QDialogButtonBox::ActionRole);
    FExportButton->setObjectName(QStringLiteral("export"));
    FExportButton->setAutoDefault(false);
    layout->addWidget(buttons);

    // toggled fires for both the button turned off and the one turned on. Reloading only on the
    // latter makes each switch read once.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{FToday, FBySeries, FAll})
        connect(b, &QAbstractButton::toggled, this, [this](bool on) {
            if (on)
                Reload();
        });
    connect(FUnresolved, &QCheckBox::toggled, this, &TRecordsPage::Reload);
    // When Series is not yet selected, checking it triggers the toggled reload, so either branch
    // reads exactly once.
    connect(FSeries, &QLineEdit::editingFinished, this, [this] {
        if (!FBySeries->isChecked())
            FBySeries->setChecked(true);
        else
            Reload();
    });
    connect(FExportButton, &QPushButton::clicked, this, &TRecordsPage::Export);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&FReading, &QFutureWatcher<TRead>::finished, this, [this] {
        // The filter changed during the read, so this result no longer matches it.
        if (FReadAgain) {
            FReadAgain = false;
            Reload();
            return;
        }
        Show(FReading.result());
    });
    connect(&FExport, &QProcess::finished, this, &TRecordsPage::ExportFinished);
    // A program that never started never finishes.
    connect(&FExport, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors are followed by finished, which ExportFinished handles.
        if (error != QProcess::FailedToStart)
            return;
        ShowError(tr("Cannot run %1: %2").arg(FCli, FExport.errorString()));
        FExportButton->setEnabled(true);
        emit ExportEnded(false);
    });
    Reload();
}

TRecordsPage::~TRecordsPage() {
    // The process would report its end while this page is half destroyed.
    FExport.disconnect(this);
    if (FExport.state() != QProcess::NotRunning) {
        FExport.kill();
        FExport.waitForFinished();
    }
}

std::optional<TRecordFilter> TRecordsPage::ChosenFilter() const {
    TRecordFilter filter;
    filter.Job = FJob;
    filter.UnresolvedOnly = FUnresolved->isChecked();
    // Today means since local midnight at this station. Series with an empty name gives no filter.
    // All keeps only the job and the unresolved choice.
    if (FToday->isChecked()) {
        filter.Since = StartOfToday(QDateTime::currentDateTime());
        filter.Station = FStation;
    } else if (FBySeries->isChecked()) {
        filter.SeriesName = FSeries->text().trimmed();
        if (filter.SeriesName.isEmpty())
            return std::nullopt;
    }
    return filter;
}

// For example, job "J1" with All and Unresolved checked gives --job J1 --unresolved.
QStringList TRecordsPage::FilterOptions(const TRecordFilter& filter) const {
    QStringList options;
    const std::pair<const char*, QString> values[] = {{"--job", filter.Job},
                                                      {"--series", filter.SeriesName},
                                                      {"--station", filter.Station},
                                                      {"--since", filter.Since}};
    // An empty value filters nothing, in the store as on the command line.
    for (const auto& [option, value] : values)
        if (!value.isEmpty())
            options << QString::fromLatin1(option) << value;
    if (filter.UnresolvedOnly)
        options << QStringLiteral("--unresolved");
    return options;
}

void TRecordsPage::Reload() {
    // Only one read runs at a time; the finished handler starts the next one.
    if (FReading.isRunning()) {
        FReadAgain = true;
        return;
    }
    const std::optional<TRecordFilter> filter = ChosenFilter();
    if (!filter) {
        // The table is emptied and RecordsShown is still emitted, so anything waiting for a read
        // sees an end.
        FTable->setRowCount(0);
        FStatus->setText(tr("Enter a series name."));
        FError->hide();
        FExportButton->setEnabled(false);
        emit RecordsShown();
        return;
    }
    FStatus->setText(tr("Reading the records..."));
    const QString url = FStoreUrl;
    const TRecordFilter chosen = *filter;
    // The URL and filter are copied into the task so the worker thread never touches widgets.
    // Store and value errors become Error text for Show.
    FReading.setFuture(QtConcurrent::run([url, chosen] {
        TRead read;
        try {
            read.Records = TProductionStore::Open(url, TStoreUse::Read)->Records(chosen);
        } catch (const EStore& e) {
            read.Error = e.Message();
        } catch (const EBadValue& e) {
            read.Error = e.Message();
        }
        return read;
    }));
}

void TRecordsPage::Show(const TRead& read) {
    FTable->setRowCount(0);
    if (!read.Error.isEmpty()) {
        FStatus->clear();
        ShowError(tr("The records cannot be read: %1").arg(read.Error));
        FExportButton->setEnabled(false);
        emit RecordsShown();
        return;
    }
    FError->hide();
    FTable->setRowCount(int(read.Records.size()));
    for (int row = 0; row < read.Records.size(); ++row) {
        const TUnitRecord& r = read.Records[row];
        // An exit status with an unknown suffix is still a controller to look at.
        const QString status = !r.ExitStatus    ? tr("unresolved")
                               : r.Unresolved() ? tr("%1, unresolved").arg(*r.ExitStatus)
                                                : QString::number(*r.ExitStatus);
        const QString cells[] = {QString::number(r.Id),
                                 LocalTime(r.Started),
                                 r.Station,
                                 r.Link,
                                 r.SeriesName,
                                 r.Number ? QString::number(*r.Number) : QString(),
                                 r.SuffixOutcome,
                                 status,
                                 r.Job};
        for (int column = 0; column < 9; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The tooltip keeps the stored UTC text beside the local time.
            if (column == 1)
                item->setToolTip(r.Started);
            if (r.Unresolved())
                item->setBackground(QColor(QStringLiteral("#ffe8a3")));
            FTable->setItem(row, column, item);
        }
    }
    FTable->resizeColumnsToContents();
    FStatus->setText(tr("%n record(s)", nullptr, int(read.Records.size())));
    // Export stays disabled while an export is still running.
    FExportButton->setEnabled(!Exporting());
    emit RecordsShown();
}

void TRecordsPage::ShowError(const QString& error) {
    FError->setText(error);
    FError->show();
}

void TRecordsPage::Export() {
    QFileDialog dialog(this, tr("Export records"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(tr("CSV files (*.csv);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ExportTo(dialog.selectedFiles().first());
}

void TRecordsPage::ExportTo(const QString& file) {
    // Uses the filter the widgets hold now, and does nothing without one or while an export runs.
    const std::optional<TRecordFilter> filter = ChosenFilter();
    if (!filter || Exporting())
        return;
    FExportFile = file;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password never goes on a command line, where anyone can read it.
    const QString store = StoreUrlForLinkRun(FStoreUrl, environment);
    FExport.setProcessEnvironment(environment);
    FExportButton->setEnabled(false);
    FError->hide();
    FStatus->setText(tr("Exporting to %1...").arg(QDir::toNativeSeparators(file)));
    FExport.start(FCli, QStringList{QStringLiteral("records"), QStringLiteral("--csv"),
                                    QStringLiteral("--store"), store} +
                            FilterOptions(*filter));
}

void TRecordsPage::ExportFinished() {
    FExportButton->setEnabled(true);
    const QByteArray csv = FExport.readAllStandardOutput();
    const QString errors = QString::fromUtf8(FExport.readAllStandardError()).trimmed();
    QString error;
    // A crash is reported first, then a nonzero exit with the first line of standard error or,
    // failing that, the status. Only after exit 0 is the CSV written, so a failed run leaves the
    // file untouched.
    if (FExport.exitStatus() != QProcess::NormalExit)
        error = tr("%1 ended abnormally").arg(QFileInfo(FCli).fileName());
    else if (FExport.exitCode() != 0)
        error = errors.isEmpty() ? tr("%1 ended with status %2")
                                       .arg(QFileInfo(FCli).fileName())
                                       .arg(FExport.exitCode())
                                 : errors.section(u'\n', 0, 0);
    else if (!SaveWhole(FExportFile, csv, false, error))
        error = tr("%1: %2").arg(QDir::toNativeSeparators(FExportFile), error);
    if (!error.isEmpty()) {
        FStatus->clear();
        ShowError(tr("Not exported: %1").arg(error));
        emit ExportEnded(false);
        return;
    }
    FStatus->setText(tr("Exported to %1").arg(QDir::toNativeSeparators(FExportFile)));
    emit ExportEnded(true);
}
