/*
 * Turns the named step values of a program run into one checked TProgramSteps, so that every error
 * is raised as EBadValue before any unit is touched. MakeProgramSteps is the entry point. It pairs
 * image with memory-model and loads the file through LoadImageToWrite, which calls LoadMemoryImage
 * and compares the file's length with PlanEnd of the model's WritePlan. It builds the board frame
 * through BoardRequestOf and the hour frame through HourRequestOf, and keeps the series name for
 * the store. Summary turns the result back into one log line, leaving out the steps that are
 * absent.
 */
#include "production/ProgramSteps.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>

#include "app/Errors.h"
#include "operations/HourFrames.h"
#include "operations/MemoryTextCodec.h"
#include "operations/MemoryTextFile.h"
#include "operations/SuffixFrames.h"

namespace {

// MakeProgramSteps uses this list to find out whether any hour box was given. Any one of them
// brings in the hour step, even without hour-model.
const std::array<const char*, 6> kHourBoxNames{"total-hour", "load-hour", "kw-hour",
                                               "total-min",  "load-min",  "kw-min"};

// A suffix or board field: empty or omitted is sent as 0xFF.
QString Field(const TStepValues& values, const QString& name, qint64 max) {
    // A value that is given is parsed by CheckedNumber and written back in decimal, so the frame
    // gets the parsed number. It raises for anything outside 0..max, naming the value as Shown
    // gives it.
    const QString text = values.Value(name);
    return text.isEmpty() ? QString()
                          : QString::number(CheckedNumber(values.Shown(name), text, 0, max));
}

}  // namespace

QStringList ProgramStepNames() {
    // The order here follows the order in which the steps are carried out: image first, then
    // board, hours and series.
    QStringList names{QStringLiteral("image"),        QStringLiteral("memory-model"),
                      QStringLiteral("board-year"),   QStringLiteral("board-month"),
                      QStringLiteral("board-number"), QStringLiteral("hour-model")};
    for (const char* box : kHourBoxNames)
        names << QString::fromLatin1(box);
    names << QStringLiteral("series");
    return names;
}

// For blocks {Offset 0, Length 16} and {Offset 64, Length 32} this returns 96. An empty plan gives
// 0.
int PlanEnd(const std::vector<TMemoryBlock>& blocks) {
    int end = 0;
    for (const TMemoryBlock& b : blocks)
        end = qMax(end, b.Offset + b.Length);
    return end;
}

// fileBytes is set only once the text has passed the hex and parity checks.
std::vector<quint8> LoadMemoryImage(const QString& file, int& fileBytes, QString* sha256) {
    QString text;
    try {
        // One read: the bytes hashed are the bytes decoded.
        const QByteArray bytes = ReadMemoryFile(file);
        if (sha256 != nullptr)
            *sha256 = QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        text = DecodeMemoryFile(bytes).Text;
    } catch (const EQuorrin& e) {
        throw EBadValue(e.Message());
    }
    // Only trailing line breaks are stripped. A line break inside the text fails the hex check
    // below, so "0A1B\r\n" gives 4 digits and 2 bytes, while "0A\n1B" is refused at character 3.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            throw EBadValue(
                QStringLiteral("%1: not a memory file (character %2 is not a hex digit)")
                    .arg(file, QString::number(i + 1)));
    }
    // Two digits make one byte, so an odd count cannot fill a whole number of bytes.
    if (text.size() % 2 != 0)
        throw EBadValue(QStringLiteral("%1: an odd number of hex digits").arg(file));
    fileBytes = int(text.size() / 2);
    // A file of exactly kImageSize bytes, which is 8192 digits, is accepted.
    if (fileBytes > kImageSize)
        throw EBadValue(QStringLiteral("%1: %2 bytes, more than the memory window's %3")
                            .arg(file, QString::number(fileBytes), QString::number(kImageSize)));
    // Bytes past the end of the file stay zero in the returned image.
    std::vector<quint8> image(kImageSize, 0);
    MemoryTextToImage(text, image);
    return image;
}

std::vector<quint8> LoadImageToWrite(const QString& file, int row, QString* sha256) {
    int fileBytes = 0;
    std::vector<quint8> image = LoadMemoryImage(file, fileBytes, sha256);
    // Every byte the model's write plan covers must come from the file. A file that ends at byte
    // 80 is refused for a plan that ends at 96, so that no zero fill is ever written as if it were
    // data.
    const int end = PlanEnd(WritePlan(row));
    if (fileBytes < end)
        throw EBadValue(
            QStringLiteral("%1: %2 bytes, but memory model %3 is written up to byte %4")
                .arg(file, QString::number(fileBytes), QString::number(row), QString::number(end)));
    return image;
}

QByteArray BoardRequestOf(const TStepValues& values, const QString& prefix, quint8 slave,
                          QString& shown) {
    // Year and month are limited to one byte and number to two. An empty field stays empty, so
    // shown can read "year=26 month= number=12".
    const QString year = Field(values, prefix + QStringLiteral("year"), 0xFF);
    const QString month = Field(values, prefix + QStringLiteral("month"), 0xFF);
    const QString number = Field(values, prefix + QStringLiteral("number"), 0xFFFF);
    shown = QStringLiteral("year=%1 month=%2 number=%3").arg(year, month, number);
    return BuildBoardSuffixRequest(slave, year, month, number);
}

QByteArray HourRequestOf(const TStepValues& values, const QString& modelName, const QString& what,
                         quint8 slave, QString& shown) {
    if (!values.Has(modelName))
        throw EBadValue(QStringLiteral("%1 needs %2").arg(what, values.Shown(modelName)));
    const int model =
        CheckedRow(values.Shown(modelName), values.Value(modelName), HourModelNames());
    const THourLayout layout = HourLayout(model);
    // Models 0 and 1 get the 32-bit limits; the others get the narrower ones. For example,
    // total-min on a wide model may reach 0xFFFFFFFF/60 = 71582788, and on a narrow one 0xFFFF/60
    // = 1092. kw-min is always bounded by 0xFFFFFFFF/36 = 119304647.
    const bool wide = model <= 1;
    // The limits keep each value, times the factor the frame applies, inside its field.
    struct TBox {
        const char* Name;
        QString THourBoxes::*Box;
        bool Shown;
        qint64 Max;
    };
    const qint64 max32 = 0xFFFFFFFFLL;
    // This order, with minutes after their hours, decides the order of the boxes in shown. It
    // differs from the order of kHourBoxNames.
    const TBox boxes[] = {
        {"total-hour", &THourBoxes::Hour1, true, wide ? max32 : INT32_MAX},
        {"total-min", &THourBoxes::Min1, true, wide ? max32 / 60 : 0xFFFF / 60},
        {"load-hour", &THourBoxes::Hour2, true, wide ? max32 : INT32_MAX},
        {"load-min", &THourBoxes::Min2, true, wide ? max32 / 36 : 0xFFFF / 60},
        {"kw-hour", &THourBoxes::Hour3, layout.ShowHour3, wide ? max32 : INT32_MAX},
        {"kw-min", &THourBoxes::Min3, layout.ShowMin3, max32 / 36},
    };
    // A box that the model's page does not show is sent as "0".
    THourBoxes boxValues{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QStringList written;
    for (const TBox& box : boxes) {
        const QString name = QString::fromLatin1(box.Name);
        if (!box.Shown) {
            // A box given for a model whose page lacks it is refused, not silently dropped.
            if (values.Has(name))
                throw EBadValue(QStringLiteral("%1: model %2 has no such box")
                                    .arg(values.Shown(name))
                                    .arg(model));
            continue;
        }
        // Every box the page shows is required. No box defaults to zero.
        if (!values.Has(name))
            throw EBadValue(QStringLiteral("%1 %2 needs %3")
                                .arg(values.Shown(modelName))
                                .arg(model)
                                .arg(values.Shown(name)));
        boxValues.*box.Box =
            QString::number(CheckedNumber(values.Shown(name), values.Value(name), 0, box.Max));
        written << name + u'=' + boxValues.*box.Box;
    }
    // An example: "model=2 total-hour=10 total-min=30 load-hour=4 load-min=0".
    shown = QStringLiteral("model=%1 ").arg(model) + written.join(u' ');
    return BuildHourRequest(slave, model, boxValues);
}

TProgramSteps MakeProgramSteps(const TStepValues& values, quint8 slave) {
    TProgramSteps steps;
    steps.Slave = slave;
    const QString image = QStringLiteral("image");
    const QString memoryModel = QStringLiteral("memory-model");
    // Either both image and memory-model are given, or neither is.
    if (values.Has(image) != values.Has(memoryModel))
        throw EBadValue(QStringLiteral("%1 and %2 go together")
                            .arg(values.Shown(image), values.Shown(memoryModel)));
    if (values.Has(image)) {
        steps.Image = true;
        steps.MemoryRow =
            CheckedRow(values.Shown(memoryModel), values.Value(memoryModel), MemoryModelNames());
        steps.ImageFile = values.Value(image);
        if (steps.ImageFile.isEmpty())
            throw EBadValue(QStringLiteral("%1: the file name is empty").arg(values.Shown(image)));
        // The image is loaded and hashed once, here. Each unit then gets the same bytes that were
        // hashed.
        steps.ImageBytes = LoadImageToWrite(steps.ImageFile, steps.MemoryRow, &steps.ImageSha256);
    }
    // Any one board field brings in the board step. Fields left out are sent as empty.
    if (values.Has(QStringLiteral("board-year")) || values.Has(QStringLiteral("board-month")) ||
        values.Has(QStringLiteral("board-number")))
        steps.BoardRequest =
            BoardRequestOf(values, QStringLiteral("board-"), slave, steps.BoardValues);
    const bool hourBoxes =
        std::any_of(kHourBoxNames.begin(), kHourBoxNames.end(),
                    [&](const char* name) { return values.Has(QString::fromLatin1(name)); });
    // The hour step starts when either hour-model or a box is given. HourRequestOf then refuses a
    // box without a model.
    if (values.Has(QStringLiteral("hour-model")) || hourBoxes)
        steps.HourRequest = HourRequestOf(values, QStringLiteral("hour-model"),
                                          QStringLiteral("program"), slave, steps.HourValues);
    const QString series = QStringLiteral("series");
    steps.SeriesName = values.Value(series);
    // A series given as empty is refused. A series not given at all leaves SeriesName empty, which
    // means there is no serial-number step.
    if (values.Has(series) && steps.SeriesName.isEmpty())
        throw EBadValue(QStringLiteral("%1: the name is empty").arg(values.Shown(series)));
    // A run with no step at all is refused, so a program command always does something.
    if (!steps.Image && steps.BoardRequest.isEmpty() && steps.HourRequest.isEmpty() &&
        steps.SeriesName.isEmpty())
        throw EBadValue(QStringLiteral("program needs at least one step: %1, %2*, %3 or %4")
                            .arg(values.Shown(image), values.Shown(QStringLiteral("board-")),
                                 values.Shown(QStringLiteral("hour-model")), values.Shown(series)));
    return steps;
}

// Parts are joined with "; ". The job comes first, then the steps in the order they run.
QString TProgramSteps::Summary() const {
    QStringList values;
    if (!JobName.isEmpty())
        values << QStringLiteral("job=") + JobName;
    if (Image)
        values << QStringLiteral("memory-model=%1 image=%2").arg(MemoryRow).arg(ImageFile);
    if (!BoardRequest.isEmpty())
        values << QStringLiteral("board ") + BoardValues;
    if (!HourRequest.isEmpty())
        values << QStringLiteral("hour ") + HourValues;
    if (!SeriesName.isEmpty())
        values << QStringLiteral("series=") + SeriesName;
    return values.join(QStringLiteral("; "));
}
