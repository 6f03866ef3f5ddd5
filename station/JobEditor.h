#pragma once

#include <QDialog>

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

private:
    QString FSaved;
};
