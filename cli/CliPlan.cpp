#include "cli/CliPlan.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <array>
#include <optional>

#include "app/Errors.h"
#include "app/NumConv.h"
#include "app/Settings.h"
#include "cli/CliArgs.h"
#include "link/LinkIo.h"
#include "operations/HourFrames.h"
#include "operations/MemoryTextCodec.h"
#include "operations/MemoryTextFile.h"
#include "operations/SuffixFrames.h"
#include "protocol/Frames.h"

namespace {

const std::array<int, 3> kBaudRates{9600, 19200, 38400};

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

TLinkChoice ChooseLink(const TCliArgs& args, const std::optional<TTolma1Table>& settings) {
    TLinkChoice link;
    if (args.Has(QStringLiteral("serial")) && args.Has(QStringLiteral("lan")))
        throw ECliUsage(QStringLiteral("--serial and --lan exclude each other"));
    if (args.Has(QStringLiteral("lan"))) {
        if (args.Has(QStringLiteral("baud")) || args.Has(QStringLiteral("parity")))
            throw ECliUsage(QStringLiteral("--baud and --parity belong to a serial link"));
        return LanChoice(args.Value(QStringLiteral("lan")));
    }
    if (args.Has(QStringLiteral("serial"))) {
        link.Port = PortName(args.Value(QStringLiteral("serial")));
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
    return link;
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

void PlanHour(const TCliArgs& args, TPlan& plan) {
    if (!args.Has(QStringLiteral("model")))
        throw ECliUsage(QStringLiteral("hour needs --model"));
    const int model =
        CliRow(QStringLiteral("model"), args.Value(QStringLiteral("model")), HourModelNames());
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
            throw ECliUsage(QStringLiteral("hour --model %1 needs --%2").arg(model).arg(name));
        values.*box.Box = QString::number(CliNumber(name, args.Value(name), 0, box.Max));
        written << name + u'=' + values.*box.Box;
    }
    plan.Request = BuildHourRequest(plan.Slave, model, values);
    plan.Values = QStringLiteral("model=%1 ").arg(model) + written.join(u' ');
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
        plan.Image = LoadMemoryImage(plan.File, plan.FileBytes);
        const int end = PlanEnd(WritePlan(plan.MemoryRow));
        if (plan.FileBytes < end)
            throw ECliUsage(
                QStringLiteral("%1: %2 bytes, but memory model %3 is written up to byte %4")
                    .arg(plan.File, QString::number(plan.FileBytes),
                         QString::number(plan.MemoryRow), QString::number(end)));
    }
    plan.Values =
        QStringLiteral("memory-model=%1 file=%2").arg(QString::number(plan.MemoryRow), plan.File);
}

}  // namespace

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

    const std::optional<TTolma1Table> settings = ReadSettings(args);
    plan.Link = ChooseLink(args, settings);
    plan.Slave = ChooseSlave(args, settings);

    const QString& command = args.Command;
    if (command == QStringLiteral("test")) {
        plan.Request = BuildCommTestRequest(plan.Slave);
    } else if (command == QStringLiteral("suffix")) {
        PlanSuffix(args, plan);
    } else if (command == QStringLiteral("board")) {
        const QString year = Field(args, QStringLiteral("year"), 0xFF);
        const QString month = Field(args, QStringLiteral("month"), 0xFF);
        const QString number = Field(args, QStringLiteral("number"), 0xFFFF);
        plan.Request = BuildBoardSuffixRequest(plan.Slave, year, month, number);
        plan.Values = QStringLiteral("year=%1 month=%2 number=%3").arg(year, month, number);
    } else if (command == QStringLiteral("hour")) {
        PlanHour(args, plan);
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
