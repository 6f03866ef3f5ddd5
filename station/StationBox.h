#pragma once

#include <QString>

class QWidget;

// The station's message boxes, with buttons in the station's own language: Qt's Korean texts for
// its standard buttons are not on every system.
// detail: the words of the program part that refused, smaller under the text, for the engineer.
void StationWarning(QWidget* parent, const QString& title, const QString& text,
                    const QString& detail = QString());
// True for Yes.
bool StationQuestion(QWidget* parent, const QString& title, const QString& text);
