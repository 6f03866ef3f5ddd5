#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "production/Values.h"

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
    void ShowHourBoxes();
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
};
