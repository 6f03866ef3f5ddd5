#include "station/JobEditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "operations/HourFrames.h"
#include "operations/MemoryCopyPlan.h"
#include "production/ProductionJob.h"
#include "station/StationBox.h"

namespace {

// The hour boxes in the order FHourBoxes holds them, named as the job file names them.
const char* const kHourKeys[] = {"total-hour", "total-min", "load-hour",
                                 "load-min",   "kw-hour",   "kw-min"};

QLineEdit* ValueBox(const QString& key, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(key);
    return box;
}

QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Enter in a value box must not start a new job or open another one.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TJobEditor::TJobEditor(const QString& file, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Job editor"));
    auto* layout = new QVBoxLayout(this);

    auto* actions = new QHBoxLayout;
    auto* newJob = Button(tr("New"), QStringLiteral("newJob"), this);
    auto* open = Button(tr("Open..."), QStringLiteral("openJob"), this);
    auto* save = Button(tr("Save"), QStringLiteral("saveJob"), this);
    auto* saveAs = Button(tr("Save as..."), QStringLiteral("saveJobAs"), this);
    for (QPushButton* b : {newJob, open, save, saveAs})
        actions->addWidget(b);
    actions->addStretch();
    layout->addLayout(actions);
    FFileLabel = new QLabel(this);
    FFileLabel->setObjectName(QStringLiteral("file"));
    layout->addWidget(FFileLabel);

    auto* form = new QFormLayout;
    FName = ValueBox(QStringLiteral("name"), this);
    form->addRow(tr("Name"), FName);
    FSlave = new QSpinBox(this);
    FSlave->setObjectName(QStringLiteral("slave"));
    FSlave->setRange(1, 247);
    form->addRow(tr("Slave ID"), FSlave);
    FImage = ValueBox(QStringLiteral("image"), this);
    auto* browse = Button(tr("Browse..."), QStringLiteral("browseImage"), this);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(FImage);
    imageRow->addWidget(browse);
    form->addRow(tr("Image file"), imageRow);
    FMemoryModel = new QComboBox(this);
    FMemoryModel->setObjectName(QStringLiteral("memory-model"));
    FMemoryModel->addItems(MemoryModelNames());
    form->addRow(tr("Memory model"), FMemoryModel);
    FSeries = ValueBox(QStringLiteral("series"), this);
    FSeries->setPlaceholderText(tr("no serial number"));
    form->addRow(tr("Series"), FSeries);
    layout->addLayout(form);

    FBoard = new QGroupBox(tr("Board suffix"), this);
    FBoard->setObjectName(QStringLiteral("board"));
    FBoard->setCheckable(true);
    auto* board = new QFormLayout(FBoard);
    FBoardYear = ValueBox(QStringLiteral("board-year"), FBoard);
    FBoardMonth = ValueBox(QStringLiteral("board-month"), FBoard);
    FBoardNumber = ValueBox(QStringLiteral("board-number"), FBoard);
    for (QLineEdit* box : {FBoardYear, FBoardMonth, FBoardNumber})
        box->setPlaceholderText(tr("empty: sent as FF"));
    board->addRow(tr("Year"), FBoardYear);
    board->addRow(tr("Month"), FBoardMonth);
    board->addRow(tr("Number"), FBoardNumber);
    layout->addWidget(FBoard);

    auto* hours = new QGroupBox(tr("Hour meters"), this);
    auto* hourGrid = new QGridLayout(hours);
    FHourModel = new QComboBox(hours);
    FHourModel->setObjectName(QStringLiteral("hour-model"));
    FHourModel->addItem(tr("No hour step"));
    FHourModel->addItems(HourModelNames());
    hourGrid->addWidget(new QLabel(tr("Model"), hours), 0, 0);
    hourGrid->addWidget(FHourModel, 0, 1, 1, 3);
    const QString captions[] = {tr("Total hours"),  tr("Total minutes"), tr("Load hours"),
                                tr("Load minutes"), tr("kWh"),           tr("kWh fraction")};
    for (int i = 0; i < 6; ++i) {
        QLineEdit* box = ValueBox(QString::fromLatin1(kHourKeys[i]), hours);
        FHourBoxes << box;
        hourGrid->addWidget(new QLabel(captions[i], hours), 1 + i / 2, (i % 2) * 2);
        hourGrid->addWidget(box, 1 + i / 2, (i % 2) * 2 + 1);
    }
    layout->addWidget(hours);

    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("status"));
    FStatus->setWordWrap(true);
    layout->addWidget(FStatus);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);

    connect(newJob, &QPushButton::clicked, this, &TJobEditor::NewJob);
    connect(open, &QPushButton::clicked, this, [this] {
        const QString file =
            AskFile(false, tr("Open job"), tr("Jobs (*.quorrin-job);;All files (*)"), QString());
        if (!file.isEmpty())
            OpenJob(file);
    });
    connect(save, &QPushButton::clicked, this, &TJobEditor::Save);
    connect(saveAs, &QPushButton::clicked, this, &TJobEditor::SaveAs);
    connect(browse, &QPushButton::clicked, this, &TJobEditor::BrowseImage);
    connect(FHourModel, &QComboBox::currentIndexChanged, this, &TJobEditor::ShowHourBoxes);
    connect(FImage, &QLineEdit::textChanged, this,
            [this](const QString& text) { FMemoryModel->setEnabled(!text.isEmpty()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    NewJob();
    if (!file.isEmpty())
        OpenJob(file);
}

void TJobEditor::NewJob() {
    FFile.clear();
    FName->clear();
    FSlave->setValue(1);
    FImage->clear();
    FMemoryModel->setCurrentIndex(0);
    FMemoryModel->setEnabled(false);
    FBoard->setChecked(false);
    for (QLineEdit* box : {FBoardYear, FBoardMonth, FBoardNumber})
        box->clear();
    FHourModel->setCurrentIndex(0);
    for (QLineEdit* box : FHourBoxes)
        box->clear();
    ShowHourBoxes();
    FSeries->clear();
    FStatus->clear();
    ShowFile();
}

bool TJobEditor::OpenJob(const QString& file) {
    TJob job;
    try {
        job = ReadJob(file);
    } catch (const EBadValue& e) {
        FStatus->setText(e.Message());
        StationWarning(this, tr("Job not opened"), e.Message());
        return false;
    }
    NewJob();
    FFile = file;
    const TStepValues& v = job.Values;
    FName->setText(job.Name);
    FSlave->setValue(job.Slave);
    FImage->setText(job.ImagePath());
    const int memory = v.Value(QStringLiteral("memory-model")).toInt();
    if (memory >= 0 && memory < FMemoryModel->count())
        FMemoryModel->setCurrentIndex(memory);
    FBoard->setChecked(v.Has(QStringLiteral("board-year")) ||
                       v.Has(QStringLiteral("board-month")) ||
                       v.Has(QStringLiteral("board-number")));
    FBoardYear->setText(v.Value(QStringLiteral("board-year")));
    FBoardMonth->setText(v.Value(QStringLiteral("board-month")));
    FBoardNumber->setText(v.Value(QStringLiteral("board-number")));
    if (v.Has(QStringLiteral("hour-model"))) {
        const int hour = v.Value(QStringLiteral("hour-model")).toInt();
        if (hour >= 0 && hour < kHourModelCount)
            FHourModel->setCurrentIndex(hour + 1);
    }
    for (int i = 0; i < 6; ++i)
        FHourBoxes[i]->setText(v.Value(QString::fromLatin1(kHourKeys[i])));
    FSeries->setText(v.Value(QStringLiteral("series")));
    ShowFile();
    // What a station would find running it now: an image changed since, a value out of range.
    try {
        JobSteps(job);
    } catch (const EBadValue& e) {
        FStatus->setText(tr("A station would refuse this job as it is: %1").arg(e.Message()));
    }
    return true;
}

TStepValues TJobEditor::Values() const {
    TStepValues values;
    const QString image = FImage->text().trimmed();
    if (!image.isEmpty()) {
        values.Values.insert(QStringLiteral("image"), image);
        values.Values.insert(QStringLiteral("memory-model"),
                             QString::number(FMemoryModel->currentIndex()));
    }
    // An empty board field is kept as empty: the controller gets 0xFF there.
    if (FBoard->isChecked())
        for (QLineEdit* box : {FBoardYear, FBoardMonth, FBoardNumber})
            values.Values.insert(box->objectName(), box->text().trimmed());
    if (FHourModel->currentIndex() > 0) {
        values.Values.insert(QStringLiteral("hour-model"),
                             QString::number(FHourModel->currentIndex() - 1));
        // A box the model's page does not show is not sent; an empty one is left out, so that
        // the check names the box the model needs.
        for (QLineEdit* box : FHourBoxes)
            if (box->isEnabled() && !box->text().trimmed().isEmpty())
                values.Values.insert(box->objectName(), box->text().trimmed());
    }
    const QString series = FSeries->text().trimmed();
    if (!series.isEmpty())
        values.Values.insert(QStringLiteral("series"), series);
    return values;
}

bool TJobEditor::SaveTo(const QString& file) {
    // As job save names a job without --name: by its file.
    QString name = FName->text().trimmed();
    if (name.isEmpty())
        name = QFileInfo(file).completeBaseName();
    try {
        TJob job = MakeJob(file, name, quint8(FSlave->value()), Values());
        SaveJob(job);
        FName->setText(job.Name);
    } catch (const EBadValue& e) {
        FStatus->setText(tr("Not saved: %1").arg(e.Message()));
        StationWarning(this, tr("Job not saved"), e.Message());
        return false;
    }
    FFile = file;
    FSaved = file;
    ShowFile();
    FStatus->setText(tr("Saved %1").arg(QDir::toNativeSeparators(file)));
    return true;
}

void TJobEditor::Save() {
    if (FFile.isEmpty())
        SaveAs();
    else
        SaveTo(FFile);
}

void TJobEditor::SaveAs() {
    const QString file = AskFile(true, tr("Save job"), tr("Jobs (*.quorrin-job);;All files (*)"),
                                 QStringLiteral("quorrin-job"));
    if (!file.isEmpty())
        SaveTo(file);
}

void TJobEditor::BrowseImage() {
    const QString file = AskFile(false, tr("Choose the image"),
                                 tr("Memory files (*.txt *.hex);;All files (*)"), QString());
    if (!file.isEmpty())
        FImage->setText(file);
}

void TJobEditor::ShowHourBoxes() {
    const int model = FHourModel->currentIndex() - 1;
    const THourLayout layout = model >= 0 ? HourLayout(model) : THourLayout{};
    for (int i = 0; i < 6; ++i) {
        const bool shown =
            model >= 0 && (i < 4 || (i == 4 && layout.ShowHour3) || (i == 5 && layout.ShowMin3));
        FHourBoxes[i]->setEnabled(shown);
    }
}

void TJobEditor::ShowFile() {
    FFileLabel->setText(FFile.isEmpty() ? tr("New job, not saved yet")
                                        : tr("Job file: %1").arg(QDir::toNativeSeparators(FFile)));
}

QString TJobEditor::AskFile(bool save, const QString& caption, const QString& filter,
                            const QString& suffix) {
    QFileDialog dialog(this, caption);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(filter);
    const QString near = !FFile.isEmpty() ? FFile : FImage->text().trimmed();
    if (!near.isEmpty())
        dialog.setDirectory(QFileInfo(near).absolutePath());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
