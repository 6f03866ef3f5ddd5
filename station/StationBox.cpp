/*
 * Shows modal warning and yes/no boxes whose buttons carry the station's translated texts in place
 * of QMessageBox's standard buttons. Each call blocks in exec() until the box is closed.
 */
#include "station/StationBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

void StationWarning(QWidget* parent, const QString& title, const QString& text,
                    const QString& detail) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box.setInformativeText(detail);
    box.addButton(QCoreApplication::translate("TStationBox", "OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool StationQuestion(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton* yes =
        box.addButton(QCoreApplication::translate("TStationBox", "Yes"), QMessageBox::YesRole);
    QPushButton* no =
        box.addButton(QCoreApplication::translate("TStationBox", "No"), QMessageBox::NoRole);
    // No is the default button, so Enter answers No. Any close that is not a click on Yes returns
    // false.
    box.setDefaultButton(no);
    box.exec();
    return box.clickedButton() == yes;
}
