/*
 * Tests the job editor by driving its named child widgets as an engineer would, pressing saveJob
 * and comparing the file it writes with what the command line's job save writes and what job show
 * reads back. The fixture gives each test a fresh temporary directory holding an image written in
 * SetUp. FillIn types one fixed job, and SavedJob stores that job through SaveTo with no dialog.
 * DialogAnswerer answers each file dialog and message box a save opens and records it, so tests
 * count and read them. Tests then edit the job file by hand or rewrite the image, and check which
 * saves are refused and that a refused save leaves the file's bytes as they were.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "SimProcess.h"
#include "production/ProductionJob.h"
#include "station/JobEditor.h"
#include "support/DialogAnswerer.h"

namespace {

// A file that cannot be opened reads as an empty array rather than failing here, so a missing file
// only shows up in the comparison that uses it.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject JobJson(const QString& file) {
    // Unparsable text or a top-level array gives an empty object, so lookups then return undefined
    // values.
    return QJsonDocument::fromJson(FileBytes(file)).object();
}

// An image of the size memory model 1 takes, every byte this one.
void WriteImage(const QString& path, char byte) {
    QFile image(path);
    // ASSERT_TRUE returns only from this helper; the calling test goes on, marked as failed.
    ASSERT_TRUE(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written as hex text, two characters per byte, so the file holds 8192 characters and its
    // SHA-256 is taken over that text.
    image.write(QByteArray(4096, byte).toHex());
}

// Entries of a job file changed by hand, as an engineer may.
void EditJob(const QString& file, const QJsonObject& entries) {
    // A given key replaces the entry of that key and a new key is added; every other entry stays
    // as read.
    QJsonObject job = JobJson(file);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        job.insert(it.key(), it.value());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Rewritten in QJsonDocument's indented form, so tests take their expected bytes after this
    // call, not from the editor's earlier save.
    out.write(QJsonDocument(job).toJson());
}

template <typename TWidget>
TWidget* Child(const QWidget& parent, const char* name) {
    // findChild searches all descendants by object name; a missing widget is reported as a
    // non-fatal failure naming it.
    auto* child = parent.findChild<TWidget*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Type(const QWidget& editor, const char* box, const QString& text) {
    // Replaces the box's whole text in one setText call, with no key presses.
    Child<QLineEdit>(editor, box)->setText(text);
}

class JobEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Image = Dir.filePath(QStringLiteral("golden.hex"));
        // The image is rewritten with other bytes later in some tests, so the editor sees a
        // different file at the same path.
        WriteImage(Image, '\x5C');
    }
    // The job FillIn gives, saved in a file named otherwise.
    QString SavedJob() {
        const QString file = Dir.filePath(QStringLiteral("hand.quorrin-job"));
        // An empty path opens the editor on a new job with no file.
        TJobEditor editor{QString()};
        FillIn(editor);
        // SaveTo takes the path directly, so no file dialog is opened and the answerer sees
        // nothing.
        EXPECT_TRUE(editor.SaveTo(file));
        return file;
    }
    // A job as a line engineer fills it in: every kind of step, one board field left empty.
    void FillIn(TJobEditor& editor) {
        Type(editor, "name", QStringLiteral("line4"));
        Child<QSpinBox>(editor, "slave")->setValue(7);
        Type(editor, "image", Image);
        Child<QComboBox>(editor, "memory-model")->setCurrentIndex(1);
        Child<QGroupBox>(editor, "board")->setChecked(true);
        Type(editor, "board-year", QStringLiteral("26"));
        // board-month is never typed, so it stays empty and the save stores it as null, as the
        // first test expects.
        Type(editor, "board-number", QStringLiteral("300"));
        // First the model whose page shows every box, a value typed into the kW box; then the
        // engineer changes the model to one whose page has no kW box.
        auto* hourModel = Child<QComboBox>(editor, "hour-model");
        // Row 1 is a model whose page enables both kW boxes; the 9 typed next is left in a box
        // that row 2 then disables.
        hourModel->setCurrentIndex(1);
        EXPECT_TRUE(Child<QLineEdit>(editor, "kw-hour")->isEnabled());
        EXPECT_TRUE(Child<QLineEdit>(editor, "kw-min")->isEnabled());
        Type(editor, "kw-hour", QStringLiteral("9"));
        // Row 2 is saved as hour-model 1, matching --hour-model=1 on the command line, and a
        // reopened job shows that value as row 2 again.
        hourModel->setCurrentIndex(2);
        EXPECT_FALSE(Child<QLineEdit>(editor, "kw-hour")->isEnabled());
        EXPECT_FALSE(Child<QLineEdit>(editor, "kw-min")->isEnabled());
        Type(editor, "total-hour", QStringLiteral("10"));
        Type(editor, "total-min", QStringLiteral("5"));
        Type(editor, "load-hour", QStringLiteral("3"));
        Type(editor, "load-min", QStringLiteral("0"));
        Type(editor, "series", QStringLiteral("L26"));
    }

    QTemporaryDir Dir;
    QString Image;
};

TEST_F(JobEditor, SavesTheJobThatJobSaveWritesAndOpensItAgain) {
    const QString file = Dir.filePath(QStringLiteral("line4.quorrin-job"));
    TJobEditor editor{QString()};
    // The editor is shown so the dialogs it opens on save have a visible parent for the answerer
    // to find.
    editor.show();
    FillIn(editor);
    DialogAnswerer answerer;
    // The answerer queues this path as the reply to the next file dialog, which a new job opens on
    // its first save.
    answerer.AnswerFileDialog(file);
    Child<QPushButton>(editor, "saveJob")->click();
    // Exactly one dialog, the file dialog: any refusal or question during the save would make it
    // two.
    ASSERT_EQ(answerer.Seen().size(), 1) << answerer.Texts().join(u'\n').toStdString();
    EXPECT_EQ(editor.SavedFile(), file);

    // The command line's job of the same values is the same file, byte for byte.
    const QString byCli = Dir.filePath(QStringLiteral("cli.quorrin-job"));
    // The same values as FillIn, with board-month given empty and no kW value, since row 2's page
    // has no kW box.
    const TCliRun save = RunCli(
        {QStringLiteral("job"), QStringLiteral("save"), byCli, QStringLiteral("--name=line4"),
         QStringLiteral("--slave=7"), QStringLiteral("--image"), Image,
         QStringLiteral("--memory-model=1"), QStringLiteral("--board-year=26"),
         QStringLiteral("--board-month="), QStringLiteral("--board-number=300"),
         QStringLiteral("--hour-model=1"), QStringLiteral("--total-hour=10"),
         QStringLiteral("--total-min=5"), QStringLiteral("--load-hour=3"),
         QStringLiteral("--load-min=0"), QStringLiteral("--series=L26")});
    ASSERT_EQ(save.Exit, 0) << save.Err.toStdString();
    // Byte equality means the editor and job save agree on key order, formatting and the image
    // entry.
    EXPECT_EQ(FileBytes(file), FileBytes(byCli));

    const TCliRun show =
        RunCli({QStringLiteral("job"), QStringLiteral("show"), file, QStringLiteral("--json")});
    ASSERT_EQ(show.Exit, 0) << show.Err.toStdString();
    const QJsonObject job = QJsonDocument::fromJson(show.Out.toUtf8()).object();
    EXPECT_TRUE(job.value(QStringLiteral("ready")).toBool()) << show.Out.toStdString();
    // The pinned hash is of the image file's bytes as stored on disk, that is, its hex text.
    EXPECT_EQ(job.value(QStringLiteral("image-sha256")).toString(),
              QString::fromLatin1(
                  QCryptographicHash::hash(FileBytes(Image), QCryptographicHash::Sha256).toHex()));
    const QJsonObject expected{{QStringLiteral("name"), QStringLiteral("line4")},
                               {QStringLiteral("slave"), 7},
                               {QStringLiteral("image"), QStringLiteral("golden.hex")},
                               {QStringLiteral("memory-model"), 1},
                               {QStringLiteral("board-year"), 26},
                               {QStringLiteral("board-month"), QJsonValue::Null},
                               {QStringLiteral("board-number"), 300},
                               {QStringLiteral("hour-model"), 1},
                               {QStringLiteral("total-hour"), 10},
                               {QStringLiteral("total-min"), 5},
                               {QStringLiteral("load-hour"), 3},
                               {QStringLiteral("load-min"), 0},
                               {QStringLiteral("series"), QStringLiteral("L26")}};
    // Each listed key is checked on its own, so a failure names the key; keys not listed pass
    // unchecked except kw-hour below.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(job.value(it.key()), it.value()) << it.key().toStdString();
    // The 9 typed into the disabled kW box is not saved at all.
    EXPECT_FALSE(job.contains(QStringLiteral("kw-hour")));

    // Opened again, the fields hold what was saved, and saving it again changes nothing.
    TJobEditor reopened(file);
    reopened.show();
    EXPECT_EQ(Child<QLineEdit>(reopened, "name")->text(), QStringLiteral("line4"));
    EXPECT_EQ(Child<QSpinBox>(reopened, "slave")->value(), 7);
    EXPECT_EQ(Child<QLineEdit>(reopened, "image")->text(), Image);
    EXPECT_EQ(Child<QComboBox>(reopened, "memory-model")->currentIndex(), 1);
    EXPECT_TRUE(Child<QGroupBox>(reopened, "board")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(reopened, "board-month")->text(), QString());
    EXPECT_EQ(Child<QLineEdit>(reopened, "board-number")->text(), QStringLiteral("300"));
    // hour-model 1 from the file is shown as row 2, the row FillIn chose last.
    EXPECT_EQ(Child<QComboBox>(reopened, "hour-model")->currentIndex(), 2);
    EXPECT_EQ(Child<QLineEdit>(reopened, "total-min")->text(), QStringLiteral("5"));
    EXPECT_FALSE(Child<QLineEdit>(reopened, "kw-hour")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(reopened, "series")->text(), QStringLiteral("L26"));
    const QByteArray saved = FileBytes(file);
    Child<QPushButton>(reopened, "saveJob")->click();
    // The answerer still holds the first editor's file dialog; a job opened from a file saves back
    // to it without asking, so the count stays 1.
    EXPECT_EQ(answerer.Seen().size(), 1) << "a second dialog: the job's file was asked again";
    EXPECT_EQ(reopened.SavedFile(), file);
    // Saving unchanged values rewrites the same bytes, so load and save round-trip.
    EXPECT_EQ(FileBytes(file), saved);
}

TEST_F(JobEditor, ABadValueIsRefusedInABoxAndNothingIsWritten) {
    DialogAnswerer answerer;
    // A new job: the file is chosen, then the value refused.
    const QString fresh = Dir.filePath(QStringLiteral("fresh.quorrin-job"));
    TJobEditor editor{QString()};
    editor.show();
    FillIn(editor);
    // Out of range for the board year, as the refusal below states.
    Type(editor, "board-year", QStringLiteral("300"));
    answerer.AnswerFileDialog(fresh);
    Child<QPushButton>(editor, "saveJob")->click();
    // A new job asks for its file first and checks values afterwards: the file dialog, then the
    // refusal box.
    ASSERT_EQ(answerer.Seen().size(), 2) << answerer.Texts().join(u'\n').toStdString();
    EXPECT_EQ(answerer.Seen()[1].caption, QStringLiteral("Job not saved"));
    EXPECT_EQ(answerer.Seen()[1].text,
              QStringLiteral("The job is not saved: a value does not check."));
    EXPECT_EQ(answerer.Seen()[1].detail, QStringLiteral("board-year: 300 is not in 0..255"));
    // A refused first save leaves the editor without a file, so the next click would ask for one
    // again.
    EXPECT_TRUE(editor.SavedFile().isEmpty());
    // Only the image is in the directory: the refused save left behind neither the job nor any
    // other file.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("golden.hex")});

    // A job saved before keeps its file whole when a later save is refused.
    Type(editor, "board-year", QStringLiteral("26"));
    ASSERT_TRUE(editor.SaveTo(fresh));
    const QByteArray good = FileBytes(fresh);
    ASSERT_FALSE(good.isEmpty());
    answerer.Clear();
    // Emptying total-hour breaks a rule of the chosen hour model, while each value still parses on
    // its own.
    Type(editor, "total-hour", QString());
    Child<QPushButton>(editor, "saveJob")->click();
    // The editor now has a file, so the click goes straight to the checks and only the refusal is
    // shown.
    ASSERT_EQ(answerer.Seen().size(), 1) << answerer.Texts().join(u'\n').toStdString();
    EXPECT_EQ(answerer.Seen()[0].text,
              QStringLiteral("The job is not saved: a value does not check."));
    EXPECT_EQ(answerer.Seen()[0].detail, QStringLiteral("hour-model 1 needs total-hour"));
    EXPECT_EQ(FileBytes(fresh), good);
    // entryList sorts by name, so the kept job comes before the image.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("fresh.quorrin-job"), QStringLiteral("golden.hex")}));
}

// What the boxes cannot show, or the editor would change, goes to the checks as the job or the
// engineer gives it, and is refused as job save refuses it until the engineer changes it.
TEST_F(JobEditor, AValueTheBoxesCannotShowIsRefusedAsGivenUntilTheEngineerChangesIt) {
    const QString file = SavedJob();
    // memory-model 9 names no row, and kw-hour names a box that hour-model 1's page lacks.
    EditJob(file, {{QStringLiteral("memory-model"), 9}, {QStringLiteral("kw-hour"), 9}});
    // Each refusal below must leave exactly these bytes in the file.
    QByteArray asEdited = FileBytes(file);
    DialogAnswerer answerer;
    TJobEditor editor(file);
    editor.show();
    // Clears the record, presses save, and expects one box whose detail starts with the reason and
    // a file left as edited; its ASSERT returns only from the lambda.
    const auto refused = [&](const char* reason) {
        answerer.Clear();
        Child<QPushButton>(editor, "saveJob")->click();
        ASSERT_EQ(answerer.Seen().size(), 1) << reason;
        EXPECT_TRUE(answerer.Seen()[0].detail.startsWith(QLatin1String(reason)))
            << answerer.Seen()[0].detail.toStdString();
        EXPECT_EQ(FileBytes(file), asEdited);
    };
    auto* memory = Child<QComboBox>(editor, "memory-model");
    // A value with no row leaves the combo box with no row selected rather than a default row.
    EXPECT_EQ(memory->currentIndex(), -1);
    EXPECT_TRUE(
        Child<QLabel>(editor, "status")->text().contains(QStringLiteral("memory-model holds 9")));
    // The kW box holds the file's 9 and is enabled, although choosing row 2 in FillIn disabled it.
    EXPECT_TRUE(Child<QLineEdit>(editor, "kw-hour")->isEnabled());
    // Values are checked in a fixed order and reported as the file gives them, quoted;
    // memory-model comes first.
    refused("memory-model: '9' is not a row");
    memory->setCurrentIndex(1);
    // With a valid memory model the next check in order is the kW value that hour-model 1 does not
    // take.
    refused("kw-hour: model 1 has no such box");
    Type(editor, "kw-hour", QString());
    Type(editor, "name", QStringLiteral("line4 "));
    // A trailing blank is refused as typed, not trimmed away.
    refused("name: 'line4 ' begins or ends with a blank");
    Type(editor, "name", QString());
    // An empty name passes every check, so the save goes through.
    ASSERT_TRUE(editor.SaveTo(file));
    EXPECT_EQ(JobJson(file).value(QStringLiteral("memory-model")), 1);

    EditJob(file, {{QStringLiteral("hour-model"), 7}});
    asEdited = FileBytes(file);
    // OpenJob reloads the same editor from the edited file without building a new one.
    ASSERT_TRUE(editor.OpenJob(file));
    auto* hourModel = Child<QComboBox>(editor, "hour-model");
    EXPECT_EQ(hourModel->currentIndex(), -1);
    refused("hour-model: '7' is not a row");
    // Row 2 is written back as hour-model 1.
    hourModel->setCurrentIndex(2);
    ASSERT_TRUE(editor.SaveTo(file));
    EXPECT_EQ(JobJson(file).value(QStringLiteral("hour-model")), 1);

    // An entry no box holds as the job gives it (an empty series): saving asks first.
    EditJob(file, {{QStringLiteral("series"), QString()}});
    asEdited = FileBytes(file);
    ASSERT_TRUE(editor.OpenJob(file));
    // The status line names the series among entries no box holds as given.
    EXPECT_TRUE(Child<QLabel>(editor, "status")->text().contains(QStringLiteral(": series.")));
    answerer.Clear();
    // No to the "Entries not kept" question stops the save, and no further dialog opens.
    answerer.Answer(QStringLiteral("No"));
    Child<QPushButton>(editor, "saveJob")->click();
    ASSERT_EQ(answerer.Seen().size(), 1);
    EXPECT_EQ(answerer.Seen()[0].caption, QStringLiteral("Entries not kept"));
    EXPECT_EQ(FileBytes(file), asEdited);
    // The image replaced while that question is open: the image's question follows, no save.
    answerer.Clear();
    // The callback runs while the question is open: it rewrites the image and then presses Yes, so
    // the changed image is found after the agreement.
    answerer.AnswerWith([this](QWidget* question) {
        WriteImage(Image, '\x3C');
        DialogAnswerer::Press(question, QStringLiteral("Yes"));
    });
    // This No answers the "Image changed" question that follows Yes, so nothing is saved.
    answerer.Answer(QStringLiteral("No"));
    Child<QPushButton>(editor, "saveJob")->click();
    ASSERT_EQ(answerer.Seen().size(), 2) << answerer.Texts().join(u'\n').toStdString();
    EXPECT_EQ(answerer.Seen()[1].caption, QStringLiteral("Image changed"));
    EXPECT_EQ(FileBytes(file), asEdited);
}

TEST_F(JobEditor, AnImageChangedSinceTheJobWasSavedIsPinnedOnlyWhenTheEngineerAgrees) {
    const QString file = SavedJob();
    const QByteArray saved = FileBytes(file);
    // The image now differs from the one whose hash the job holds.
    WriteImage(Image, '\x3A');
    DialogAnswerer answerer;
    TJobEditor editor(file);
    editor.show();
    auto* save = Child<QPushButton>(editor, "saveJob");
    answerer.Answer(QStringLiteral("No"));
    // No to the "Image changed" question keeps the old pin and writes nothing.
    save->click();
    // Left open while the image changes again: Yes was for the image the question was about.
    answerer.AnswerWith([this](QWidget* question) {
        // The image changes a second time while the question about the first change is still open.
        WriteImage(Image, '\x3B');
        DialogAnswerer::Press(question, QStringLiteral("Yes"));
    });
    save->click();
    // Three dialogs: the first click's question, the second click's question, then the refusal,
    // since the Yes was for an image that is gone.
    ASSERT_EQ(answerer.Seen().size(), 3) << answerer.Texts().join(u'\n').toStdString();
    EXPECT_EQ(answerer.Seen()[0].caption, QStringLiteral("Image changed"));
    EXPECT_EQ(answerer.Seen()[2].caption, QStringLiteral("Job not saved"));
    EXPECT_EQ(FileBytes(file), saved);
    answerer.Answer(QStringLiteral("Yes"));
    // Yes with the image unchanged since the question pins its current hash and saves, a fourth
    // dialog.
    save->click();
    // The saved job reads back and its steps build without throwing.
    EXPECT_NO_THROW(JobSteps(ReadJob(file)));

    // Another image is the engineer's own choice: pinned without a question.
    WriteImage(Dir.filePath(QStringLiteral("other.hex")), '\x11');
    Type(editor, "image", Dir.filePath(QStringLiteral("other.hex")));
    save->click();
    // Choosing another file adds no question, so the count stays at 4 from the Yes above.
    EXPECT_EQ(answerer.Seen().size(), 4);
    EXPECT_NO_THROW(JobSteps(ReadJob(file)));
}

}  // namespace
