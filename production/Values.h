#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <stdexcept>

// A value that does not check: a bad option or job entry, a file that cannot be used. Nothing
// has been sent when it is raised; its message names the value as its source showed it.
class EBadValue : public std::runtime_error {
public:
    // What a front end tells its operator: most refusals are a value to correct; an image changed
    // since its job was saved asks for the job to be checked and saved again.
    enum class TKind { Value, ImageChanged };

    explicit EBadValue(const QString& message, TKind kind = TKind::Value)
        : std::runtime_error(message.toStdString()), FKind(kind) {}
    QString Message() const { return QString::fromStdString(what()); }
    TKind Kind() const { return FKind; }

private:
    TKind FKind;
};

// Values by name as a command line or a job file gives them, all as text; Prefix is how the
// source writes a name in a message ("--" for an option, "" for a job's entry).
struct TStepValues {
    QMap<QString, QString> Values;
    QString Prefix;

    bool Has(const QString& name) const { return Values.contains(name); }
    QString Value(const QString& name) const { return Values.value(name); }
    QString Shown(const QString& name) const { return Prefix + name; }
};

// A decimal number without sign or blanks in min..max; anything else raises EBadValue naming the
// value ("--slave: 300 is not in 1..247").
qint64 CheckedNumber(const QString& shown, const QString& text, qint64 min, qint64 max);

// A list row given by its index or by its text in the window's list.
int CheckedRow(const QString& shown, const QString& text, const QStringList& rows);

// One character that fits a byte field: printable ASCII, folded to capitals as the page's
// upper-case box folds it.
QString CheckedCharacter(const QString& shown, const QString& text);
