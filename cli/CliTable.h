#pragma once

#include <QList>
#include <QStringList>

// Rows of cells as lines whose columns are padded to their widest cell.
QStringList TextTable(const QList<QStringList>& rows);
