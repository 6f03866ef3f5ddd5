#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "production/Values.h"

// A usage error: bad option, bad value, missing value. Exit status 1, one line on stderr.
using ECliUsage = EBadValue;

// The command line, split into the command, its options and its one file argument. Options are
// --name VALUE or --name=VALUE (and -o FILE); each may be given once.
struct TCliArgs {
    QString Command;
    QString File;                   // write, verify: the memory file
    QString Subcommand;             // series: add or list
    QString Name;                   // series add: the series' name
    QMap<QString, QString> Values;  // option name without dashes -> value
    QStringList Flags;              // --json, --verify, --unresolved, --csv, --help, --version

    bool Has(const QString& name) const { return Values.contains(name); }
    QString Value(const QString& name) const { return Values.value(name); }
    bool Flag(const QString& name) const { return Flags.contains(name); }
};

// Raises ECliUsage for an unknown option, an option the command does not take, a missing value
// or a repeated option.
TCliArgs ParseCliArgs(const QStringList& arguments);

// The checks of production/Values.h, naming the option as --option.
inline qint64 CliNumber(const QString& option, const QString& text, qint64 min, qint64 max) {
    return CheckedNumber(QStringLiteral("--") + option, text, min, max);
}
inline int CliRow(const QString& option, const QString& text, const QStringList& rows) {
    return CheckedRow(QStringLiteral("--") + option, text, rows);
}
inline QString CliCharacter(const QString& option, const QString& text) {
    return CheckedCharacter(QStringLiteral("--") + option, text);
}

QString CliUsageText();
