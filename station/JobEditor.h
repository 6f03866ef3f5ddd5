#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "production/Values.h"

struct TJob;

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The line engineer's job editor: a new job or one opened, with the image, its memory model, the
// board and hour values and the series, saved with the same checks and hash as
// `quorrin-cli job save`.
class TJobEditor : public QDialog {
    Q_OBJECT
public:
    // file empty: a new job.
    explicit TJobEditor(const QString& file, QWidget* parent = nullptr);
    // The file saved last; empty while none was.
    QString SavedFile() const { return FSaved; }
    // The job file being edited; empty for a new job not yet saved.
    QString File() const { return FFile; }

    void NewJob();
    // Fills the fields from a job file; false, with the reason shown, when it cannot be read.
    bool OpenJob(const QString& file);
    // Saves to the job's file, asking for one when it has none.
    void Save();
    void SaveAs();
    // Writes the fields as a job to this file; false, with a warning box and nothing written,
    // when a value does not check.
    bool SaveTo(const QString& file);
    // The fields as a job file names them.
    TStepValues Values() const;

private:
    void BrowseImage();
    // The engineer picked a model: a kept value goes, and the boxes the new page hides are emptied.
    void HourModelPicked(int row);
    // Enables the boxes the model's page shows, and any other box that holds a value (one from
    // a job file that a station refuses: the engineer sees it and can clear it).
    void ShowHourBoxes();
    // Shows a value of the job that no row of the box shows; it is kept as the job gives it.
    void KeepValue(QComboBox* box, QString& kept, const QString& value);
    // Whether the engineer agrees to pin the image as it is now when the job was saved with
    // another; false with nothing saved.
    bool ImageChangeAgreed(const TJob& job);
    // Shows a refusal in the status line and in a warning box; false.
    bool Refuse(const QString& headline, const QString& message);
    void ShowFile();
    // A file chosen in a dialog of this editor's own (testable as any modal dialog); empty when
    // the engineer cancelled.
    QString AskFile(bool save, const QString& caption, const QString& filter,
                    const QString& suffix);

    QString FFile;
    QString FSaved;
    QLabel* FFileLabel;
    QLabel* FStatus;
    QLineEdit* FName;
    QSpinBox* FSlave;
    QLineEdit* FImage;
    QComboBox* FMemoryModel;
    QGroupBox* FBoard;
    QLineEdit* FBoardYear;
    QLineEdit* FBoardMonth;
    QLineEdit* FBoardNumber;
    QComboBox* FHourModel;
    // total-hour, total-min, load-hour, load-min, kw-hour, kw-min
    QList<QLineEdit*> FHourBoxes;
    QLineEdit* FSeries;
    // A memory-model or hour-model value of the opened job that no row shows, passed on
    // unchanged until the engineer picks a row; empty when there is none.
    QString FKeptMemoryModel;
    QString FKeptHourModel;
    // The image path as the opened or last saved job gives it, and the SHA-256 the job holds.
    QString FJobImage;
    QString FJobImageSha256;
    // Entries of the opened job that the boxes do not hold as the job gives them (a memory model
    // without an image, an empty series, a value with blanks around it): saving asks first.
    QStringList FNotKept;
};
