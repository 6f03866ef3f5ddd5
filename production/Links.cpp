/*
 * Checks the parts of a link as a person writes them, builds the link a choice names, and reduces
 * a choice to an identity so that two names for one controller are caught before any run starts.
 * Each check raises EBadValue prefixed with the value's shown name; RefuseOneLinkTwice compares
 * the identities LinkIdentity gives, pairwise in the order given.
 */
#include "production/Links.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>
#include <optional>

#include "link/ComPortName.h"
#include "link/HostLookup.h"
#include "link/LinkIo.h"
#include "production/Values.h"

QString SerialPortName(const QString& shown, const QString& text) {
    if (text.isEmpty())
        throw EBadValue(QStringLiteral("%1: the port is empty").arg(shown));
    bool number = false;
    text.toInt(&number);
    // A sign is refused here even though toInt takes it, so "+3" falls through to the final
    // refusal; "3" becomes "COM3".
    if (number && !text.startsWith(u'-') && !text.startsWith(u'+'))
        return QStringLiteral("COM") + QString::number(CheckedNumber(shown, text, 1, 255));
    if (text.startsWith(QStringLiteral("COM")) || text.startsWith(u'/'))
        return text.startsWith(u'/') ? QStringLiteral("COM") + text : text;
    throw EBadValue(
        QStringLiteral("%1: '%2' is neither a COM number nor a device path").arg(shown, text));
}

int CheckedBaud(const QString& shown, const QString& text) {
    // The range check alone would pass 14400; only the list lookup refuses it.
    const qint64 baud = CheckedNumber(shown, text, 1, 38400);
    if (std::find(kBaudRates.begin(), kBaudRates.end(), baud) == kBaudRates.end())
        throw EBadValue(QStringLiteral("%1: %2 is not 9600, 19200 or 38400").arg(shown, text));
    return int(baud);
}

TParityBits ParityNamed(const QString& shown, const QString& text) {
    // Lower-cased first, so "E", "Even" and "EVEN" all give Even.
    const QString p = text.toLower();
    if (p == QStringLiteral("none") || p == QStringLiteral("n"))
        return TParityBits::None;
    if (p == QStringLiteral("even") || p == QStringLiteral("e"))
        return TParityBits::Even;
    if (p == QStringLiteral("odd") || p == QStringLiteral("o"))
        return TParityBits::Odd;
    throw EBadValue(QStringLiteral("%1: '%2' is not none, even or odd").arg(shown, text));
}

TLinkChoice LanChoiceOf(const QString& shown, const QString& value) {
    const qsizetype colon = value.lastIndexOf(u':');
    // The last colon splits, so "a:b:502" gives host "a:b"; no colon (-1) or a leading one (an
    // empty host) is refused.
    if (colon <= 0)
        throw EBadValue(QStringLiteral("%1: '%2' is not HOST:PORT").arg(shown, value));
    TLinkChoice link;
    link.Lan = true;
    link.Host = value.left(colon);
    link.LanPort = int(CheckedNumber(shown, value.mid(colon + 1), 1, 65535));
    return link;
}

std::unique_ptr<TLinkIo> MakeLink(const TLinkChoice& choice) {
    if (choice.Lan)
        return std::make_unique<TLanLinkIo>(choice.Host, choice.LanPort);
    return std::make_unique<TSerialLinkIo>(choice.Port, choice.Baud, choice.Parity);
}

QString LinkIdentity(const TLinkChoice& link) {
    if (link.Lan) {
        std::optional<quint32> address = DottedQuad(link.Host);
        // A name that is not a dotted quad is resolved here, blocking until the lookup ends.
        if (!address)
            address = FirstIPv4Address(QHostInfo::fromName(link.Host));
        const QString host = address ? QHostAddress(*address).toString() : link.Host.toLower();
        return QStringLiteral("%1:%2").arg(host).arg(link.LanPort);
    }
    const QString device = DevicePathForPort(link.Port);
    // canonicalFilePath is empty for a path that does not exist, and the port name as written is
    // then the identity.
    const QString real = device.isEmpty() ? QString() : QFileInfo(device).canonicalFilePath();
    return real.isEmpty() ? link.Port : real;
}

void RefuseOneLinkTwice(const std::vector<TLinkChoice>& links, const QStringList& items,
                        const QString& shown) {
    QStringList seen;
    // items is indexed alongside links, so it must hold at least as many entries; the first repeat
    // found raises, naming the earlier item and this one.
    for (size_t i = 0; i < links.size(); ++i) {
        const QString identity = LinkIdentity(links[i]);
        const qsizetype earlier = seen.indexOf(identity);
        if (earlier >= 0)
            throw EBadValue(QStringLiteral("%1: %2 and %3 name the same link (%4)")
                                .arg(shown, items[earlier], items[qsizetype(i)], identity));
        seen << identity;
    }
}
