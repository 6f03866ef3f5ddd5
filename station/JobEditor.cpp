#include "station/JobEditor.h"

TJobEditor::TJobEditor(const QString& file, QWidget* parent) : QDialog(parent) {
    Q_UNUSED(file);
}
