#include "production/Links.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>

#include <optional>

#include "link/ComPortName.h"
#include "link/HostLookup.h"
#include "link/LinkIo.h"
#include "production/Values.h"

std::unique_ptr<TLinkIo> MakeLink(const TLinkChoice& choice) {
    if (choice.Lan)
        return std::make_unique<TLanLinkIo>(choice.Host, choice.LanPort);
    return std::make_unique<TSerialLinkIo>(choice.Port, choice.Baud, choice.Parity);
}

QString LinkIdentity(const TLinkChoice& link) {
    if (link.Lan) {
        std::optional<quint32> address = DottedQuad(link.Host);
        if (!address)
            address = FirstIPv4Address(QHostInfo::fromName(link.Host));
        const QString host = address ? QHostAddress(*address).toString() : link.Host.toLower();
        return QStringLiteral("%1:%2").arg(host).arg(link.LanPort);
    }
    const QString device = DevicePathForPort(link.Port);
    const QString real = device.isEmpty() ? QString() : QFileInfo(device).canonicalFilePath();
    return real.isEmpty() ? link.Port : real;
}

void RefuseOneLinkTwice(const std::vector<TLinkChoice>& links, const QStringList& items,
                        const QString& shown) {
    QStringList seen;
    for (size_t i = 0; i < links.size(); ++i) {
        const QString identity = LinkIdentity(links[i]);
        const qsizetype earlier = seen.indexOf(identity);
        if (earlier >= 0)
            throw EBadValue(QStringLiteral("%1: %2 and %3 name the same link (%4)")
                                .arg(shown, items[earlier], items[qsizetype(i)], identity));
        seen << identity;
    }
}
