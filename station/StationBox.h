#pragma once

#include <QString>

class QWidget;

// The station's message boxes, with buttons in the station's own language: Qt's Korean texts for
// its standard buttons are not on every system.
void StationWarning(QWidget* parent, const QString& title, const QString& text);
// True for Yes.
bool StationQuestion(QWidget* parent, const QString& title, const QString& text);
