/*
 * Checks text values from a command line or job file before anything is sent: a bounded decimal
 * number, a list row, or one printable character. Each refusal throws EBadValue, whose message
 * names the value as its source showed it.
 */
#include "production/Values.h"

#include <QRegularExpression>

qint64 CheckedNumber(const QString& shown, const QString& text, qint64 min, qint64 max) {
    // At most 18 digits, so toLongLong cannot overflow qint64 before the range check.
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,18}")));
    if (!digits.match(text).hasMatch())
        throw EBadValue(QStringLiteral("%1: '%2' is not a number").arg(shown, text));
    const qint64 value = text.toLongLong();
    if (value < min || value > max)
        throw EBadValue(
            QStringLiteral("%1: %2 is not in %3..%4").arg(shown, text).arg(min).arg(max));
    return value;
}

int CheckedRow(const QString& shown, const QString& text, const QStringList& rows) {
    // A row's text is tried before its index, so a row whose text is "2" wins over index 2.
    const qsizetype byText = rows.indexOf(text);
    if (byText >= 0)
        return int(byText);
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    // Nine digits always fit an int; with three rows, "3" fails and falls through to the error.
    if (digits.match(text).hasMatch() && text.toInt() < rows.size())
        return text.toInt();
    throw EBadValue(QStringLiteral("%1: '%2' is not a row (0..%3 or one of: %4)")
                        .arg(shown, text)
                        .arg(rows.size() - 1)
                        .arg(rows.join(QStringLiteral(" | "))));
}

QString CheckedCharacter(const QString& shown, const QString& text) {
    if (text.size() != 1 || text[0].unicode() < 0x21 || text[0].unicode() > 0x7E)
        throw EBadValue(
            QStringLiteral("%1: '%2' is not one printable ASCII character").arg(shown, text));
    // Lower-case letters fold to capitals, so "a" becomes "A".
    return text.toUpper();
}
