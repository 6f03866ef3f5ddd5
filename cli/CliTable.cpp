/*
 * Lays out rows as text lines: one pass finds each column's widest cell, a second pads each cell
 * but the last to that width plus two spaces.
 */
#include "cli/CliTable.h"

QStringList TextTable(const QList<QStringList>& rows) {
    QList<int> widths;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Rows may have different lengths, so the width list grows to the longest row.
            if (widths.size() <= c)
                widths << 0;
            widths[c] = qMax(widths[c], int(row[c].size()));
        }
    }
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        lines << line;
    }
    return lines;
}
