#include "cli/CliPlan.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>

#include <array>
#include <optional>

#include "app/Errors.h"
#include "app/NumConv.h"
#include "app/Settings.h"
#include "cli/CliArgs.h"
#include "link/ComPortName.h"
#include "link/HostLookup.h"
#include "link/LinkIo.h"
#include "operations/HourFrames.h"
#include "operations/MemoryTextCodec.h"
#include "operations/MemoryTextFile.h"
#include "operations/SuffixFrames.h"
#include "protocol/Frames.h"

namespace {

const std::array<int, 3> kBaudRates{9600, 19200, 38400};
const std::array<const char*, 6> kHourBoxOptions{"total-hour", "load-hour", "kw-hour",
                                                 "total-min",  "load-min",  "kw-min"};

QString PortName(const QString& text) {
    if (text.isEmpty())
        throw ECliUsage(QStringLiteral("--serial: the port is empty"));
    bool number = false;
    text.toInt(&number);
    if (number && !text.startsWith(u'-') && !text.startsWith(u'+'))
        return QStringLiteral("COM") +
               QString::number(CliNumber(QStringLiteral("serial"), text, 1, 255));
    if (text.startsWith(QStringLiteral("COM")) || text.startsWith(u'/'))
        return text.startsWith(u'/') ? QStringLiteral("COM") + text : text;
    throw ECliUsage(
        QStringLiteral("--serial: '%1' is neither a COM number nor a device path").arg(text));
}

TParityBits ParityOf(const QString& text) {
    const QString p = text.toLower();
    if (p == QStringLiteral("none") || p == QStringLiteral("n"))
        return TParityBits::None;
    if (p == QStringLiteral("even") || p == QStringLiteral("e"))
        return TParityBits::Even;
    if (p == QStringLiteral("odd") || p == QStringLiteral("o"))
        return TParityBits::Odd;
    throw ECliUsage(QStringLiteral("--parity: '%1' is not none, even or odd").arg(text));
}

TLinkChoice LanChoice(const QString& value) {
    const qsizetype colon = value.lastIndexOf(u':');
    if (colon <= 0)
        throw ECliUsage(QStringLiteral("--lan: '%1' is not HOST:PORT").arg(value));
    TLinkChoice link;
    link.Lan = true;
    link.Host = value.left(colon);
    link.LanPort = int(CliNumber(QStringLiteral("lan"), value.mid(colon + 1), 1, 65535));
    return link;
}

// What a link is, whatever it was called: the IPv4 address a host name resolves to (as the LAN
// link connects to it) and the port's number; the real path of a serial device, so that a
// /dev/serial/by-id/ link and its target are one. A name that resolves to nothing stays as
// written: its run will say why it cannot be opened.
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

// Two names for one link would program one controller twice, with two numbers and two records.
void RefuseOneLinkTwice(const std::vector<TLinkChoice>& links, const QStringList& items,
                        const QString& option) {
    QStringList seen;
    for (size_t i = 0; i < links.size(); ++i) {
        const QString identity = LinkIdentity(links[i]);
        const qsizetype earlier = seen.indexOf(identity);
        if (earlier >= 0)
            throw ECliUsage(QStringLiteral("--%1: %2 and %3 name the same link (%4)")
                                .arg(option, items[earlier], items[qsizetype(i)], identity));
        seen << identity;
    }
}

// --serial and --lan take a comma-separated list: one controller on each link.
QStringList LinkList(const TCliArgs& args, const QString& option) {
    const QStringList items = args.Value(option).split(u',');
    for (const QString& item : items) {
        if (items.size() > 1 && item.isEmpty())
            throw ECliUsage(
                QStringLiteral("--%1: an empty item in '%2'").arg(option, args.Value(option)));
        if (items.count(item) > 1)
            throw ECliUsage(QStringLiteral("--%1: %2 is named twice").arg(option, item));
    }
    return items;
}

std::vector<TLinkChoice> ChooseLinks(const TCliArgs& args,
                                     const std::optional<TTolma1Table>& settings) {
    TLinkChoice link;
    if (args.Has(QStringLiteral("serial")) && args.Has(QStringLiteral("lan")))
        throw ECliUsage(QStringLiteral("--serial and --lan exclude each other"));
    if (args.Has(QStringLiteral("lan"))) {
        if (args.Has(QStringLiteral("baud")) || args.Has(QStringLiteral("parity")))
            throw ECliUsage(QStringLiteral("--baud and --parity belong to a serial link"));
        std::vector<TLinkChoice> links;
        const QStringList items = LinkList(args, QStringLiteral("lan"));
        for (const QString& item : items)
            links.push_back(LanChoice(item));
        if (links.size() > 1)
            RefuseOneLinkTwice(links, items, QStringLiteral("lan"));
        return links;
    }
    QStringList ports;
    if (args.Has(QStringLiteral("serial"))) {
        ports = LinkList(args, QStringLiteral("serial"));
        link.Port = PortName(ports.first());
    } else if (settings && !settings->PORT.isEmpty()) {
        link.Port = QStringLiteral("COM") + settings->PORT;
        link.Baud = kBaudRates.at(size_t(qBound(0, SettingRow(settings->Baudrate), 2)));
        const TParityBits rows[] = {TParityBits::None, TParityBits::Even, TParityBits::Odd};
        link.Parity = rows[qBound(0, SettingRow(settings->Parity), 2)];
    } else {
        throw ECliUsage(
            QStringLiteral("no link: give --serial or --lan, or a settings file with a PORT"));
    }
    if (args.Has(QStringLiteral("baud"))) {
        const QString text = args.Value(QStringLiteral("baud"));
        const qint64 baud = CliNumber(QStringLiteral("baud"), text, 1, 38400);
        if (std::find(kBaudRates.begin(), kBaudRates.end(), int(baud)) == kBaudRates.end())
            throw ECliUsage(QStringLiteral("--baud: %1 is not 9600, 19200 or 38400").arg(text));
        link.Baud = int(baud);
    }
    if (args.Has(QStringLiteral("parity")))
        link.Parity = ParityOf(args.Value(QStringLiteral("parity")));
    std::vector<TLinkChoice> links{link};
    for (qsizetype i = 1; i < ports.size(); ++i) {
        links.push_back(link);
        links.back().Port = PortName(ports[i]);
    }
    if (links.size() > 1)
        RefuseOneLinkTwice(links, ports, QStringLiteral("serial"));
    return links;
}

// The settings file: the one --settings names, which must be a readable file whether or not the
// command needs it, or the window's own when the link or the slave ID comes from it.
std::optional<TTolma1Table> ReadSettings(const TCliArgs& args) {
    if (args.Has(QStringLiteral("settings"))) {
        const QString path = args.Value(QStringLiteral("settings"));
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable())
            throw ECliUsage(QStringLiteral("--settings: %1 is not a readable file").arg(path));
        return ReadTolmaFile(path);
    }
    const bool needed = (!args.Has(QStringLiteral("serial")) && !args.Has(QStringLiteral("lan"))) ||
                        !args.Has(QStringLiteral("slave"));
    const QString path =
        SettingsFileLocation(QCoreApplication::applicationDirPath(), UserSettingsDir());
    if (!needed || !QFileInfo(path).isFile())
        return std::nullopt;
    return ReadTolmaFile(path);
}

quint8 ChooseSlave(const TCliArgs& args, const std::optional<TTolma1Table>& settings) {
    if (args.Has(QStringLiteral("slave")))
        return quint8(
            CliNumber(QStringLiteral("slave"), args.Value(QStringLiteral("slave")), 1, 247));
    if (!settings || settings->ID.isEmpty())
        throw ECliUsage(QStringLiteral("no slave ID: give --slave or a settings file with an ID"));
    // The window's own conversion of its ID box, so that both address the same controller; 0 is
    // the broadcast address, which every controller on the line obeys.
    qint64 id = 0;
    if (!TryStrToInteger(settings->ID, 1, 247, id))
        throw ECliUsage(QStringLiteral("the settings file's ID '%1' is not a slave ID in 1..247")
                            .arg(settings->ID));
    return quint8(id);
}

// A suffix or board field: empty or omitted is sent as 0xFF.
QString Field(const TCliArgs& args, const QString& name, qint64 max) {
    const QString text = args.Value(name);
    return text.isEmpty() ? QString() : QString::number(CliNumber(name, text, 0, max));
}

// The hour meters of the page of the model that option names; values are what the log and the
// record show.
QByteArray PlanHour(const TCliArgs& args, const QString& option, quint8 slave, QString& shown) {
    if (!args.Has(option))
        throw ECliUsage(QStringLiteral("%1 needs --%2").arg(args.Command, option));
    const int model = CliRow(option, args.Value(option), HourModelNames());
    const THourLayout layout = HourLayout(model);
    const bool wide = model <= 1;
    // The limits keep each value, times the factor the frame applies, inside its field.
    struct TBox {
        const char* Option;
        QString THourBoxes::*Box;
        bool Shown;
        qint64 Max;
    };
    const qint64 max32 = 0xFFFFFFFFLL;
    const TBox boxes[] = {
        {"total-hour", &THourBoxes::Hour1, true, wide ? max32 : INT32_MAX},
        {"total-min", &THourBoxes::Min1, true, wide ? max32 / 60 : 0xFFFF / 60},
        {"load-hour", &THourBoxes::Hour2, true, wide ? max32 : INT32_MAX},
        {"load-min", &THourBoxes::Min2, true, wide ? max32 / 36 : 0xFFFF / 60},
        {"kw-hour", &THourBoxes::Hour3, layout.ShowHour3, wide ? max32 : INT32_MAX},
        {"kw-min", &THourBoxes::Min3, layout.ShowMin3, max32 / 36},
    };
    THourBoxes values{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                      QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QStringList written;
    for (const TBox& box : boxes) {
        const QString name = QString::fromLatin1(box.Option);
        if (!box.Shown) {
            if (args.Has(name))
                throw ECliUsage(
                    QStringLiteral("--%1: model %2 has no such box").arg(name).arg(model));
            continue;
        }
        if (!args.Has(name))
            throw ECliUsage(QStringLiteral("--%1 %2 needs --%3").arg(option).arg(model).arg(name));
        values.*box.Box = QString::number(CliNumber(name, args.Value(name), 0, box.Max));
        written << name + u'=' + values.*box.Box;
    }
    shown = QStringLiteral("model=%1 ").arg(model) + written.join(u' ');
    return BuildHourRequest(slave, model, values);
}

void PlanSuffix(const TCliArgs& args, TPlan& plan) {
    const int row = args.Has(QStringLiteral("target"))
                        ? CliRow(QStringLiteral("target"), args.Value(QStringLiteral("target")),
                                 SuffixModelNames())
                        : 0;
    const auto character = [&](const QString& name) {
        const QString text = args.Value(name);
        return text.isEmpty() ? QString() : CliCharacter(name, text);
    };
    const QString year = character(QStringLiteral("year"));
    const QString company = character(QStringLiteral("company"));
    const QString number = Field(args, QStringLiteral("number"), 0xFFFF);
    plan.Request = BuildSuffixRequest(plan.Slave, row, year, company, number);
    plan.Values = QStringLiteral("target=%1 year=%2 company=%3 number=%4")
                      .arg(row)
                      .arg(year, company, number);
}

// The plan's memory file, which must reach as far as the model's write plan writes.
void LoadImageToWrite(TPlan& plan) {
    plan.Image = LoadMemoryImage(plan.File, plan.FileBytes);
    const int end = PlanEnd(WritePlan(plan.MemoryRow));
    if (plan.FileBytes < end)
        throw ECliUsage(QStringLiteral("%1: %2 bytes, but memory model %3 is written up to byte %4")
                            .arg(plan.File, QString::number(plan.FileBytes),
                                 QString::number(plan.MemoryRow), QString::number(end)));
}

void PlanMemory(const TCliArgs& args, TPlan& plan) {
    const QString& command = plan.Command;
    if (!args.Has(QStringLiteral("memory-model")))
        throw ECliUsage(QStringLiteral("%1 needs --memory-model").arg(command));
    plan.MemoryRow = CliRow(QStringLiteral("memory-model"),
                            args.Value(QStringLiteral("memory-model")), MemoryModelNames());
    if (command == QStringLiteral("read")) {
        plan.File = args.Value(QStringLiteral("output"));
        if (plan.File.isEmpty())
            throw ECliUsage(QStringLiteral("read needs -o FILE"));
        // The file is written beside the target and renamed over it: the folder must take a new
        // file, and a target that is there must be a regular file (a FIFO would hang, a device
        // would be replaced).
        const QFileInfo target(plan.File);
        if (target.exists() && !target.isFile())
            throw ECliUsage(QStringLiteral("-o: %1 is not a regular file").arg(plan.File));
        if (!QFileInfo(target.absolutePath()).isWritable() ||
            (target.exists() && !target.isWritable()))
            throw ECliUsage(QStringLiteral("-o: %1 cannot be written").arg(plan.File));
    } else {
        plan.File = args.File;
        LoadImageToWrite(plan);
    }
    plan.Values =
        QStringLiteral("memory-model=%1 file=%2").arg(QString::number(plan.MemoryRow), plan.File);
}

QByteArray PlanBoard(const TCliArgs& args, const QString& prefix, quint8 slave, QString& values) {
    const QString year = Field(args, prefix + QStringLiteral("year"), 0xFF);
    const QString month = Field(args, prefix + QStringLiteral("month"), 0xFF);
    const QString number = Field(args, prefix + QStringLiteral("number"), 0xFFFF);
    values = QStringLiteral("year=%1 month=%2 number=%3").arg(year, month, number);
    return BuildBoardSuffixRequest(slave, year, month, number);
}

QString Sha256Hex(const QString& file) {
    QFile in(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in))
        throw ECliUsage(QStringLiteral("%1: %2").arg(file, in.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

void PlanProgram(const TCliArgs& args, TPlan& plan) {
    TProgramSteps& steps = plan.Program;
    if (args.Has(QStringLiteral("image")) != args.Has(QStringLiteral("memory-model")))
        throw ECliUsage(QStringLiteral("--image and --memory-model go together"));
    if (args.Has(QStringLiteral("image"))) {
        steps.Image = true;
        plan.MemoryRow = CliRow(QStringLiteral("memory-model"),
                                args.Value(QStringLiteral("memory-model")), MemoryModelNames());
        plan.File = steps.ImageFile = args.Value(QStringLiteral("image"));
        if (plan.File.isEmpty())
            throw ECliUsage(QStringLiteral("--image: the file name is empty"));
        LoadImageToWrite(plan);
        steps.ImageSha256 = Sha256Hex(plan.File);
    }
    if (args.Has(QStringLiteral("board-year")) || args.Has(QStringLiteral("board-month")) ||
        args.Has(QStringLiteral("board-number")))
        steps.BoardRequest =
            PlanBoard(args, QStringLiteral("board-"), plan.Slave, steps.BoardValues);
    const bool hourBoxes =
        std::any_of(kHourBoxOptions.begin(), kHourBoxOptions.end(),
                    [&](const char* name) { return args.Has(QString::fromLatin1(name)); });
    if (args.Has(QStringLiteral("hour-model")) || hourBoxes)
        steps.HourRequest =
            PlanHour(args, QStringLiteral("hour-model"), plan.Slave, steps.HourValues);
    steps.SeriesName = args.Value(QStringLiteral("series"));
    if (args.Has(QStringLiteral("series")) && steps.SeriesName.isEmpty())
        throw ECliUsage(QStringLiteral("--series: the name is empty"));
    if (!steps.Image && steps.BoardRequest.isEmpty() && steps.HourRequest.isEmpty() &&
        steps.SeriesName.isEmpty())
        throw ECliUsage(QStringLiteral(
            "program needs at least one step: --image, --board-*, --hour-model or --series"));
    QStringList values;
    if (steps.Image)
        values << QStringLiteral("memory-model=%1 image=%2").arg(plan.MemoryRow).arg(plan.File);
    if (!steps.BoardRequest.isEmpty())
        values << QStringLiteral("board ") + steps.BoardValues;
    if (!steps.HourRequest.isEmpty())
        values << QStringLiteral("hour ") + steps.HourValues;
    if (!steps.SeriesName.isEmpty())
        values << QStringLiteral("series=") + steps.SeriesName;
    plan.Values = values.join(QStringLiteral("; "));
}

void PlanSeries(const TCliArgs& args, TPlan& plan) {
    plan.Subcommand = args.Subcommand;
    const QStringList addOptions{QStringLiteral("target"), QStringLiteral("year"),
                                 QStringLiteral("company"), QStringLiteral("first"),
                                 QStringLiteral("last")};
    if (plan.Subcommand == QStringLiteral("list")) {
        for (const QString& name : addOptions) {
            if (args.Has(name))
                throw ECliUsage(QStringLiteral("series list takes no --%1").arg(name));
        }
        return;
    }
    for (const QString& name : addOptions) {
        if (name != QStringLiteral("target") && !args.Has(name))
            throw ECliUsage(QStringLiteral("series add needs --%1").arg(name));
    }
    TSeries& series = plan.NewSeries;
    series.Name = args.Name;
    series.Target = args.Has(QStringLiteral("target"))
                        ? CliRow(QStringLiteral("target"), args.Value(QStringLiteral("target")),
                                 SuffixModelNames())
                        : 0;
    series.Year = CliCharacter(QStringLiteral("year"), args.Value(QStringLiteral("year")));
    series.Company = CliCharacter(QStringLiteral("company"), args.Value(QStringLiteral("company")));
    series.First =
        int(CliNumber(QStringLiteral("first"), args.Value(QStringLiteral("first")), 0, 0xFFFF));
    series.Last =
        int(CliNumber(QStringLiteral("last"), args.Value(QStringLiteral("last")), 0, 0xFFFF));
    if (series.First > series.Last)
        throw ECliUsage(
            QStringLiteral("--first %1 is above --last %2").arg(series.First).arg(series.Last));
}

// YYYY-MM-DD (from its start, UTC) or a time in ISO 8601 (UTC unless it says otherwise).
QString SinceOf(const QString& text) {
    QDateTime since;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid() && text.size() == 10)
        since = QDateTime(date, QTime(0, 0), Qt::UTC);
    else
        since = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!since.isValid())
        throw ECliUsage(
            QStringLiteral("--since: '%1' is not a date (YYYY-MM-DD) or an ISO 8601 time")
                .arg(text));
    if (since.timeSpec() == Qt::LocalTime)
        since.setTimeSpec(Qt::UTC);
    return since.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

bool IsStoreCommand(const QString& command) {
    return command == QStringLiteral("series") || command == QStringLiteral("records");
}

int PlanEnd(const std::vector<TMemoryBlock>& blocks) {
    int end = 0;
    for (const TMemoryBlock& b : blocks)
        end = qMax(end, b.Offset + b.Length);
    return end;
}

std::vector<quint8> LoadMemoryImage(const QString& file, int& fileBytes) {
    QString text;
    try {
        text = DecodeMemoryFile(ReadMemoryFile(file)).Text;
    } catch (const EQuorrin& e) {
        throw ECliUsage(e.Message());
    }
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            throw ECliUsage(
                QStringLiteral("%1: not a memory file (character %2 is not a hex digit)")
                    .arg(file, QString::number(i + 1)));
    }
    if (text.size() % 2 != 0)
        throw ECliUsage(QStringLiteral("%1: an odd number of hex digits").arg(file));
    fileBytes = int(text.size() / 2);
    if (fileBytes > kCliImageSize)
        throw ECliUsage(QStringLiteral("%1: %2 bytes, more than the memory window's %3")
                            .arg(file, QString::number(fileBytes), QString::number(kCliImageSize)));
    std::vector<quint8> image(kCliImageSize, 0);
    MemoryTextToImage(text, image);
    return image;
}

TPlan MakePlan(const TCliArgs& args) {
    TPlan plan;
    plan.Command = args.Command;
    plan.Verify = args.Flag(QStringLiteral("verify"));
    plan.Json = args.Flag(QStringLiteral("json"));
    plan.LogPath = args.Value(QStringLiteral("log"));
    plan.TracePath = args.Value(QStringLiteral("trace"));
    if (args.Has(QStringLiteral("log")) && plan.LogPath.isEmpty())
        throw ECliUsage(QStringLiteral("--log: the file name is empty"));
    if (args.Has(QStringLiteral("trace")) && plan.TracePath.isEmpty())
        throw ECliUsage(QStringLiteral("--trace: the file name is empty"));
    if (args.Has(QStringLiteral("retries")))
        plan.Options.Retries =
            int(CliNumber(QStringLiteral("retries"), args.Value(QStringLiteral("retries")), 0, 20));
    if (args.Has(QStringLiteral("timeout")))
        plan.Options.TimeoutMs = int(
            CliNumber(QStringLiteral("timeout"), args.Value(QStringLiteral("timeout")), 1, 60000));

    if (args.Has(QStringLiteral("store")) || args.Command == QStringLiteral("program") ||
        IsStoreCommand(args.Command)) {
        plan.StoreUrl = args.Has(QStringLiteral("store"))
                            ? StoreUrlGiven(args.Value(QStringLiteral("store")))
                            : TProductionStore::DefaultUrl();
        CheckStoreUrl(plan.StoreUrl);
    }
    if (IsStoreCommand(args.Command)) {
        for (const char* link : {"serial", "lan", "slave", "baud", "parity", "settings", "log",
                                 "trace", "retries", "timeout"}) {
            if (args.Has(QString::fromLatin1(link)))
                throw ECliUsage(
                    QStringLiteral("%1 talks to no controller: no --%2").arg(args.Command, link));
        }
        if (args.Command == QStringLiteral("series")) {
            PlanSeries(args, plan);
        } else {
            plan.Filter.SeriesName = args.Value(QStringLiteral("series"));
            if (args.Has(QStringLiteral("since")))
                plan.Filter.Since = SinceOf(args.Value(QStringLiteral("since")));
            plan.Filter.UnresolvedOnly = args.Flag(QStringLiteral("unresolved"));
            plan.Csv = args.Flag(QStringLiteral("csv"));
            if (plan.Csv && plan.Json)
                throw ECliUsage(QStringLiteral("--csv and --json exclude each other"));
        }
        return plan;
    }

    const std::optional<TTolma1Table> settings = ReadSettings(args);
    plan.Links = ChooseLinks(args, settings);
    plan.Link = plan.Links.front();
    plan.Slave = ChooseSlave(args, settings);
    if (plan.Links.size() > 1 && args.Command == QStringLiteral("read"))
        throw ECliUsage(QStringLiteral("read writes one file: give it one link"));
    // One serial or board number is never wanted on several controllers.
    if (plan.Links.size() > 1 &&
        (args.Command == QStringLiteral("suffix") || args.Command == QStringLiteral("board")))
        throw ECliUsage(QStringLiteral("%1 writes one number to one controller: give it one link")
                            .arg(args.Command));

    const QString& command = args.Command;
    if (command == QStringLiteral("program")) {
        plan.Station = args.Has(QStringLiteral("station")) ? args.Value(QStringLiteral("station"))
                                                           : QSysInfo::machineHostName();
        if (plan.Station.trimmed().isEmpty())
            throw ECliUsage(QStringLiteral("--station: the name is empty"));
        PlanProgram(args, plan);
    } else if (command == QStringLiteral("test")) {
        plan.Request = BuildCommTestRequest(plan.Slave);
    } else if (command == QStringLiteral("suffix")) {
        PlanSuffix(args, plan);
    } else if (command == QStringLiteral("board")) {
        plan.Request = PlanBoard(args, QString(), plan.Slave, plan.Values);
    } else if (command == QStringLiteral("hour")) {
        plan.Request = PlanHour(args, QStringLiteral("model"), plan.Slave, plan.Values);
    } else {
        PlanMemory(args, plan);
    }
    return plan;
}

std::unique_ptr<TLinkIo> MakeLink(const TLinkChoice& choice) {
    if (choice.Lan)
        return std::make_unique<TLanLinkIo>(choice.Host, choice.LanPort);
    return std::make_unique<TSerialLinkIo>(choice.Port, choice.Baud, choice.Parity);
}
