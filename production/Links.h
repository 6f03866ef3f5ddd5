#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "link/ComSettings.h"

class TLinkIo;

// One link to one controller, as a command line or a station's settings chose it.
struct TLinkChoice {
    bool Lan = false;
    QString Port;  // "COM3", "COM/dev/ttyUSB0"
    int Baud = 9600;
    TParityBits Parity = TParityBits::None;
    QString Host;
    int LanPort = 0;
};

// A link's parts as a person writes them, each checked; each raises EBadValue naming the value
// as shown ("--serial: '/x' ..."). A serial port is a COM number 1..255 or a device path and comes
// back as TLinkChoice::Port takes it; a speed is 9600, 19200 or 38400; a parity none, even or odd
// (or n, e, o, in any case); a LAN address HOST:PORT with a port 1..65535.
QString SerialPortName(const QString& shown, const QString& text);
// The speeds a serial link runs at, in the order of the window's list.
inline constexpr std::array<int, 3> kBaudRates{9600, 19200, 38400};
int CheckedBaud(const QString& shown, const QString& text);
TParityBits ParityNamed(const QString& shown, const QString& text);
TLinkChoice LanChoiceOf(const QString& shown, const QString& value);

// The link a choice names, not yet open.
std::unique_ptr<TLinkIo> MakeLink(const TLinkChoice& choice);

// What a link is, whatever it was called: the IPv4 address a host name resolves to (as the LAN
// link connects to it) and the port's number; the real path of a serial device, so that a
// /dev/serial/by-id/ link and its target are one. A name that resolves to nothing stays as
// written: its run will say why it cannot be opened.
QString LinkIdentity(const TLinkChoice& link);

// Two names for one link would program one controller twice, with two numbers and two records:
// raises EBadValue naming both items as shown ("--serial: 3 and COM3 name the same link ...").
void RefuseOneLinkTwice(const std::vector<TLinkChoice>& links, const QStringList& items,
                        const QString& shown);
