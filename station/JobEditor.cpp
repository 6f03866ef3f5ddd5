/*
 * A dialog for creating, opening and saving job files that holds the editor's state between its
 * boxes and a few private fields. The constructor builds the widgets and calls NewJob to reset
 * everything, then OpenJob when a file is given. OpenJob fills the boxes from ReadJob and keeps
 * any model number no row shows in FKeptMemoryModel or FKeptHourModel. It also lists in FNotKept
 * every entry the boxes would not give back unchanged. Values turns the boxes back into entries,
 * and SaveTo runs them through MakeJob, ImageChangeAgreed and SaveJob in that order. After a
 * successful save it updates FFile, FSaved and the remembered image path and hash.
 */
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

// The object name is also the entry key: Values inserts box->objectName() for the board and hour
// boxes, so the name must be the key the job file uses.
QLineEdit* ValueBox(const QString& key, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(key);
    return box;
}

// Whether the model's page shows the box; no page of a model the editor knows shows none.
bool PageShows(int model, int box) {
    // Model -1 stands for the "No hour step" row or a kept value (ShowHourBoxes and
    // HourModelPicked pass it), so no box counts as shown for it.
    if (model < 0 || model >= kHourModelCount)
        return false;
    const THourLayout layout = HourLayout(model);
    // Boxes 0 to 3 (total and load hours and minutes) are on every known page, while boxes 4 and 5
    // follow the layout flags. For example, with ShowHour3 set and ShowMin3 clear, box 4 (kw-hour)
    // is shown and box 5 (kw-min) is not.
    return box < 4 || (box == 4 && layout.ShowHour3) || (box == 5 && layout.ShowMin3);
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
    // Values are later cast with quint8 in SaveTo, so this range keeps them within a byte.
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
    // The row index is what Values writes as memory-model, so the row order sets the number saved.
    FMemoryModel->addItems(MemoryModelNames());
    form->addRow(tr("Memory model"), FMemoryModel);
    FSeries = ValueBox(QStringLiteral("series"), this);
    FSeries->setPlaceholderText(tr("no serial number"));
    form->addRow(tr("Series"), FSeries);
    layout->addLayout(form);

    FBoard = new QGroupBox(tr("Board suffix"), this);
    FBoard->setObjectName(QStringLiteral("board"));
    // While unchecked, Values writes no board entries at all. OpenJob checks it when the job has
    // any of the three.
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
    // Row 0 means no hour step, so hour model n sits at row n+1: OpenJob adds 1 and Values and
    // HourModelPicked subtract 1.
    FHourModel->addItem(tr("No hour step"));
    FHourModel->addItems(HourModelNames());
    hourGrid->addWidget(new QLabel(tr("Model"), hours), 0, 0);
    hourGrid->addWidget(FHourModel, 0, 1, 1, 3);
    const QString captions[] = {tr("Total hours"),  tr("Total minutes"), tr("Load hours"),
                                tr("Load minutes"), tr("kWh"),           tr("kWh fraction")};
    // Two boxes per grid row: i / 2 picks rows 1 to 3 and i % 2 picks the column pair. For
    // example, i = 3 (load-min) lands in row 2, with its label in column 2 and its box in column
    // 3.
    for (int i = 0; i < 6; ++i) {
        QLineEdit* box = ValueBox(QString::fromLatin1(kHourKeys[i]), hours);
        // FHourBoxes index i matches kHourKeys[i] and the PageShows box number, which OpenJob,
        // HourModelPicked and ShowHourBoxes all rely on.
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
    // KeepValue sets the index to -1, which emits row -1. Skipping negative rows lets the kept
    // value survive, while any real pick drops it.
    connect(FMemoryModel, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (row >= 0)
            FKeptMemoryModel.clear();
    });
    connect(FHourModel, &QComboBox::currentIndexChanged, this, &TJobEditor::HourModelPicked);
    // Any edit re-evaluates enabling, so a box the page hides becomes disabled once the engineer
    // empties it.
    for (QLineEdit* box : FHourBoxes)
        connect(box, &QLineEdit::textChanged, this, &TJobEditor::ShowHourBoxes);
    // Values writes a memory model only with an image, so the box can be picked only while an
    // image path is typed.
    connect(FImage, &QLineEdit::textChanged, this,
            [this](const QString& text) { FMemoryModel->setEnabled(!text.isEmpty()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // NewJob runs first so every field starts from its default. If OpenJob then fails, the editor
    // shows a new job with the reason in the status line.
    NewJob();
    if (!file.isEmpty())
        OpenJob(file);
}

// FSaved is left as it is, so SavedFile still reports the last save after a new job is started.
void TJobEditor::NewJob() {
    FFile.clear();
    FKeptMemoryModel.clear();
    FKeptHourModel.clear();
    FJobImage.clear();
    FJobImageSha256.clear();
    FNotKept.clear();
    FName->clear();
    FSlave->setValue(1);
    FImage->clear();
    // The index-changed signal is not emitted when the index is already 0, which is why the kept
    // values are cleared directly above.
    FMemoryModel->setCurrentIndex(0);
    FMemoryModel->setEnabled(false);
    FBoard->setChecked(false);
    for (QLineEdit* box : {FBoardYear, FBoardMonth, FBoardNumber})
        box->clear();
    FHourModel->setCurrentIndex(0);
    for (QLineEdit* box : FHourBoxes)
        box->clear();
    // Called directly because clearing boxes that are already empty emits no textChanged.
    ShowHourBoxes();
    FSeries->clear();
    FStatus->clear();
    ShowFile();
}

bool TJobEditor::OpenJob(const QString& file) {
    TJob job;
    try {
        // The job is read into a local first, so a file that cannot be read leaves the current
        // edits untouched.
        job = ReadJob(file);
    } catch (const EBadValue& e) {
        FStatus->setText(tr("The job cannot be opened: %1").arg(e.Message()));
        StationWarning(this, tr("Job not opened"), tr("The job cannot be opened."), e.Message());
        return false;
    }
    NewJob();
    FFile = file;
    const TStepValues& v = job.Values;
    FName->setText(job.Name);
    FSlave->setValue(job.Slave);
    FImage->setText(job.ImagePath());
    // The path as the box shows it, compared later in ImageChangeAgreed with what the box holds at
    // save time.
    FJobImage = FImage->text();
    FJobImageSha256 = job.ImageSha256;
    // A row number the job gives that no row shows is kept as it is: shown as row 0 it would be
    // saved as row 0, a job the engineer never chose.
    bool number = false;
    const QString memory = v.Value(QStringLiteral("memory-model"));
    // With, say, five rows, "2" selects row 2, while "9" or "x" is kept and the box is blanked
    // with a placeholder. A job without memory-model leaves row 0 from NewJob.
    const int memoryRow = memory.toInt(&number);
    if (number && memoryRow >= 0 && memoryRow < FMemoryModel->count())
        FMemoryModel->setCurrentIndex(memoryRow);
    else if (v.Has(QStringLiteral("memory-model")))
        KeepValue(FMemoryModel, FKeptMemoryModel, memory);
    // Any one board entry checks the group. Entries the job lacks show as empty boxes.
    FBoard->setChecked(v.Has(QStringLiteral("board-year")) ||
                       v.Has(QStringLiteral("board-month")) ||
                       v.Has(QStringLiteral("board-number")));
    FBoardYear->setText(v.Value(QStringLiteral("board-year")));
    FBoardMonth->setText(v.Value(QStringLiteral("board-month")));
    FBoardNumber->setText(v.Value(QStringLiteral("board-number")));
    const QString hour = v.Value(QStringLiteral("hour-model"));
    const int hourModel = hour.toInt(&number);
    // For example, "0" selects row 1. A number at or beyond kHourModelCount is kept as text.
    if (number && hourModel >= 0 && hourModel < kHourModelCount)
        FHourModel->setCurrentIndex(hourModel + 1);
    else if (v.Has(QStringLiteral("hour-model")))
        KeepValue(FHourModel, FKeptHourModel, hour);
    // Filled after the model is set: a box the page hides keeps the job's value, to be seen.
    for (int i = 0; i < 6; ++i)
        FHourBoxes[i]->setText(v.Value(QString::fromLatin1(kHourKeys[i])));
    FSeries->setText(v.Value(QStringLiteral("series")));
    ShowFile();
    QStringList notes;
    const auto keptNote = [this](const char* entry, const QString& value) {
        return tr("%1 holds %2, which no row of its box shows: it is kept as the job gives it "
                  "until you pick a row.")
            .arg(QString::fromLatin1(entry), value);
    };
    if (!FKeptMemoryModel.isEmpty())
        notes << keptNote("memory-model", FKeptMemoryModel);
    if (!FKeptHourModel.isEmpty())
        notes << keptNote("hour-model", FKeptHourModel);
    // What the boxes would save, against what the job says: an entry they cannot hold as it is
    // is named now and asked about before a save, never dropped or changed unseen.
    const TStepValues shown = Values();
    for (auto it = v.Values.begin(); it != v.Values.end(); ++it) {
        const QString given = it.key() == QStringLiteral("image") ? job.ImagePath() : it.value();
        if (!shown.Has(it.key()) || shown.Value(it.key()) != given)
            FNotKept << it.key();
    }
    if (!FNotKept.isEmpty())
        notes << tr("The boxes do not hold these entries as the job gives them: %1.")
                     .arg(FNotKept.join(QStringLiteral(", ")));
    // What a station would find running it now: an image changed since, a value out of range.
    try {
        // Run only for its exceptions; the result is discarded and the job stays opened.
        JobSteps(job);
    } catch (const EBadValue& e) {
        notes << tr("A station would refuse this job as it is: %1").arg(e.Message());
    }
    // An empty list clears the status line.
    FStatus->setText(notes.join(u'\n'));
    return true;
}

// Board and hour boxes use their object names as keys, and text is trimmed except for the board
// boxes' check of emptiness.
TStepValues TJobEditor::Values() const {
    TStepValues values;
    const QString image = FImage->text().trimmed();
    // Without an image neither image nor memory-model is written. A kept memory model takes
    // precedence over the selected row.
    if (!image.isEmpty()) {
        values.Values.insert(QStringLiteral("image"), image);
        values.Values.insert(QStringLiteral("memory-model"),
                             !FKeptMemoryModel.isEmpty()
                                 ? FKeptMemoryModel
                                 : QString::number(FMemoryModel->currentIndex()));
    }
    // An empty board field is kept as empty: the controller gets 0xFF there.
    if (FBoard->isChecked())
        for (QLineEdit* box : {FBoardYear, FBoardMonth, FBoardNumber})
            values.Values.insert(box->objectName(), box->text().trimmed());
    // A kept hour model takes precedence. Row 0 writes no hour-model, and row n writes n-1.
    if (!FKeptHourModel.isEmpty())
        values.Values.insert(QStringLiteral("hour-model"), FKeptHourModel);
    else if (FHourModel->currentIndex() > 0)
        values.Values.insert(QStringLiteral("hour-model"),
                             QString::number(FHourModel->currentIndex() - 1));
    // Every box that holds a value is sent, also one the model's page hides (only a job file
    // puts a value there): the check refuses it by name rather than the editor dropping it. An
    // empty box is left out, so that the check names the box the model needs.
    for (QLineEdit* box : FHourBoxes)
        if (!box->text().trimmed().isEmpty())
            values.Values.insert(box->objectName(), box->text().trimmed());
    const QString series = FSeries->text().trimmed();
    if (!series.isEmpty())
        values.Values.insert(QStringLiteral("series"), series);
    return values;
}

// The steps run in this order: the FNotKept question, then MakeJob (checks and hash), then
// ImageChangeAgreed, then SaveJob. Any refusal returns false before SaveJob and leaves the
// editor's state unchanged.
bool TJobEditor::SaveTo(const QString& file) {
    // The name as typed, checked as job save checks --name; an empty box names the job by its
    // file, as job save without --name does.
    QString name = FName->text();
    if (name.isEmpty())
        name = QFileInfo(file).completeBaseName();
    // Asked before the job is made: what is hashed and checked is what is there after the answer.
    if (!FNotKept.isEmpty() &&
        !StationQuestion(this, tr("Entries not kept"),
                         tr("The job as it was opened holds entries the boxes do not hold as it "
                            "gives them: %1.\nSave the job as the boxes show it?")
                             .arg(FNotKept.join(QStringLiteral(", "))))) {
        FStatus->setText(tr("Not saved: the job holds entries the boxes do not hold."));
        return false;
    }
    TJob job;
    try {
        job = MakeJob(file, name, quint8(FSlave->value()), Values());
    } catch (const EBadValue& e) {
        return Refuse(tr("The job is not saved: a value does not check."), e.Message());
    }
    if (!ImageChangeAgreed(job))
        return false;
    try {
        SaveJob(job);
    } catch (const EBadValue& e) {
        return Refuse(tr("The job is not saved: its file cannot be written, or is not a job."),
                      e.Message());
    }
    // Cleared so the next save does not ask again. The image path and hash become the comparison
    // point for the next save.
    FNotKept.clear();
    // Shows the name the job actually got, such as the one taken from the file name.
    FName->setText(job.Name);
    FJobImage = FImage->text().trimmed();
    FJobImageSha256 = job.ImageSha256;
    FFile = file;
    FSaved = file;
    ShowFile();
    FStatus->setText(tr("Saved %1").arg(QDir::toNativeSeparators(file)));
    return true;
}

bool TJobEditor::ImageChangeAgreed(const TJob& job) {
    // Only the image the job names: a path the engineer chose is pinned as it is, as in a new job.
    // One image under another name (a link, another way to the folder) is the same image.
    const auto same = [](const QString& a, const QString& b) {
        const QString realA = QFileInfo(a).canonicalFilePath();
        // canonicalFilePath is empty for a file that does not exist, so two such paths match only
        // as identical text.
        return a == b || (!realA.isEmpty() && realA == QFileInfo(b).canonicalFilePath());
    };
    // The engineer is asked only when both hashes exist, the box still names the opened image and
    // the hash differs. A new job, a job without a hash or a different image passes without a
    // question.
    if (FJobImageSha256.isEmpty() || job.ImageSha256.isEmpty() ||
        !same(FImage->text().trimmed(), FJobImage) || job.ImageSha256 == FJobImageSha256)
        return true;
    const QString image = QDir::toNativeSeparators(FJobImage);
    FStatus->setText(tr("The image %1 has changed since the job was saved.").arg(image));
    if (!StationQuestion(this, tr("Image changed"),
                         tr("The image %1 has changed since the job was saved (SHA-256 %2..., the "
                            "job holds %3...).\nSave the job with the image as it is now?")
                             .arg(image, job.ImageSha256.left(8), FJobImageSha256.left(8)))) {
        FStatus->setText(tr("Not saved: the image has changed since the job was saved."));
        return false;
    }
    // The answer may come long after the question: the job pins the image the engineer agreed
    // to, or nothing.
    QString now;
    try {
        // Hashing again after the answer catches a change made while the question was open, so the
        // job SaveTo writes carries exactly the hash that was shown.
        now = MakeJob(job.File, job.Name, job.Slave, Values()).ImageSha256;
    } catch (const EBadValue& e) {
        return Refuse(tr("The job is not saved: a value does not check."), e.Message());
    }
    if (now != job.ImageSha256)
        return Refuse(tr("The job is not saved: the image changed again while you were asked."),
                      QString());
    return true;
}

bool TJobEditor::Refuse(const QString& headline, const QString& message) {
    // With no message the status line shows the headline alone.
    FStatus->setText(message.isEmpty() ? headline : tr("Not saved: %1").arg(message));
    StationWarning(this, tr("Job not saved"), headline, message);
    return false;
}

void TJobEditor::Save() {
    // A job with no file yet goes through the file dialog first.
    if (FFile.isEmpty())
        SaveAs();
    else
        SaveTo(FFile);
}

void TJobEditor::SaveAs() {
    // The default suffix is added when the typed name has none.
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

void TJobEditor::HourModelPicked(int row) {
    // -1: a kept value, shown in the box's placeholder.
    if (row >= 0) {
        FKeptHourModel.clear();
        for (int i = 0; i < 6; ++i)
            if (!PageShows(row - 1, i))
                FHourBoxes[i]->clear();
    }
    ShowHourBoxes();
}

void TJobEditor::ShowHourBoxes() {
    // While a kept value stands, no page applies, and only boxes holding text stay enabled.
    const int model = FKeptHourModel.isEmpty() ? FHourModel->currentIndex() - 1 : -1;
    for (int i = 0; i < 6; ++i)
        FHourBoxes[i]->setEnabled(PageShows(model, i) || !FHourBoxes[i]->text().isEmpty());
}

void TJobEditor::KeepValue(QComboBox* box, QString& kept, const QString& value) {
    box->setPlaceholderText(tr("%1: kept as the job gives it").arg(value));
    // Emits currentIndexChanged(-1), which both handlers ignore. The placeholder is visible only
    // while no row is selected.
    box->setCurrentIndex(-1);
    kept = value;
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
    // The dialog opens in the folder of the job file, else of the image, else wherever the dialog
    // starts by default.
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
