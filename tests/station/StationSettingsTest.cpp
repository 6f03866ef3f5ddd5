#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "station/SettingsDialog.h"
#include "station/StationSettings.h"
#include "support/DialogAnswerer.h"

namespace {

// The station's settings file in a folder of its own.
class StationConfig : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
    // A settings file as someone edits it by hand: each link's keys as given.
    void WriteFile(const QList<QStringList>& links) {
        QStringList lines{QStringLiteral("[station]"), QStringLiteral("name=line4"),
                          QStringLiteral("store=sqlite:") + Dir.filePath(QStringLiteral("p.db")),
                          QStringLiteral("[links]")};
        for (qsizetype i = 0; i < links.size(); ++i)
            for (const QString& key : links[i])
                lines << QStringLiteral("%1\\%2").arg(i + 1).arg(key);
        lines << QStringLiteral("size=%1").arg(links.size());
        QDir().mkpath(QFileInfo(TStationSettings::File()).absolutePath());
        QFile file(TStationSettings::File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(u'\n').toUtf8() + '\n');
    }
    QTemporaryDir Dir;
};

QStringList Serial(const QString& item, const QString& baud = QStringLiteral("9600"),
                   const QString& parity = QStringLiteral("none")) {
    return {QStringLiteral("kind=serial"), QStringLiteral("link=") + item,
            QStringLiteral("baud=") + baud, QStringLiteral("parity=") + parity};
}

// What a file says is what the settings hold, and what cannot run is refused before a run with
// one line naming the link, not cut away or changed into something that runs.
TEST_F(StationConfig, AHandEditedFileIsKeptAsWrittenAndWhatCannotRunIsRefusedNamingTheLink) {
    // Kinds and parities in capitals, a link without kind or speed: all of it runs.
    WriteFile(
        {{QStringLiteral("kind=LAN"), QStringLiteral("link=10.0.0.5:4001")},
         Serial(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("38400"), QStringLiteral("EVEN")),
         {QStringLiteral("link=/dev/ttyUSB1")}});
    TStationSettings good = TStationSettings::Load();
    EXPECT_EQ(good.Problem(), QString());
    ASSERT_EQ(good.Links.size(), 3);
    EXPECT_EQ(good.Links[0].Arguments().join(u' '), QStringLiteral("--lan 10.0.0.5:4001"));
    EXPECT_EQ(good.Links[2].Arguments().join(u' '),
              QStringLiteral("--serial /dev/ttyUSB1 --baud 9600 --parity none"));

    struct TCase {
        QStringList Link;  // the second of two links
        QStringList Named;
    };
    const TCase cases[] = {
        {Serial(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("1200")),
         {QStringLiteral("Link 2"), QStringLiteral("/dev/ttyUSB1"), QStringLiteral("1200")}},
        {Serial(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("fast")),
         {QStringLiteral("Link 2"), QStringLiteral("/dev/ttyUSB1"), QStringLiteral("fast")}},
        // Ports every unit would refuse: no COM number or device path, no port number.
        {Serial(QStringLiteral("ttyUSB1")),
         {QStringLiteral("Link 2"), QStringLiteral("ttyUSB1"), QStringLiteral("COM number")}},
        {Serial(QStringLiteral("300")),
         {QStringLiteral("Link 2"), QStringLiteral("(300)"), QStringLiteral("1 to 255")}},
        {{QStringLiteral("kind=lan"), QStringLiteral("link=127.0.0.1:abc")},
         {QStringLiteral("Link 2"), QStringLiteral("127.0.0.1:abc"), QStringLiteral("HOST:PORT")}},
        // The command would take it as two links: one fixture, two controllers.
        {Serial(QStringLiteral("\"/dev/ttyUSB1,/dev/ttyUSB2\"")),
         {QStringLiteral("Link 2"), QStringLiteral("comma")}},
        {Serial(QStringLiteral("7"), QStringLiteral("9600"), QStringLiteral("mark")),
         {QStringLiteral("Link 2"), QStringLiteral("(7)"), QStringLiteral("mark")}},
        {{QStringLiteral("kind=usb"), QStringLiteral("link=/dev/ttyACM0")},
         {QStringLiteral("Link 2"), QStringLiteral("/dev/ttyACM0"), QStringLiteral("usb")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Link.join(u' ').toStdString());
        WriteFile({Serial(QStringLiteral("/dev/ttyUSB0")), c.Link});
        TStationSettings s = TStationSettings::Load();
        const QString problem = s.Problem();
        for (const QString& word : c.Named)
            EXPECT_TRUE(problem.contains(word)) << problem.toStdString();
        // Switching a fixture off writes the file again: the fault stays in it, and refused.
        s.Links[0].InUse = false;
        QString error;
        ASSERT_TRUE(s.Save(error)) << error.toStdString();
        EXPECT_EQ(TStationSettings::Load().Problem(), problem);
    }

    // A parity as a letter runs; a COM number and its COM name are one port.
    WriteFile({Serial(QStringLiteral("4")),
               Serial(QStringLiteral("COM4"), QStringLiteral("9600"), QStringLiteral("n"))});
    EXPECT_EQ(TStationSettings::Load().Problem(),
              QStringLiteral("Two links name the same port or address."));

    QList<QStringList> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen << Serial(QString::number(i + 1));
    WriteFile(seventeen);
    const TStationSettings many = TStationSettings::Load();
    EXPECT_EQ(many.Links.size(), 17);
    EXPECT_TRUE(many.Problem().contains(QStringLiteral("16"))) << many.Problem().toStdString();
}

// The dialog's lines of links: what each turns into as quorrin-cli takes it, or the refusal that
// quotes the line.
TEST(StationSettingsDialog, EachLineIsALinkOrRefusedQuotingTheLine) {
    struct TCase {
        QString Text;
        QStringList Arguments;  // of each link
        QString Refused;        // a part of the message
    };
    const TCase cases[] = {
        {QStringLiteral("lan 10.0.0.5:4001"), {QStringLiteral("--lan 10.0.0.5:4001")}, {}},
        {QStringLiteral("serial /dev/ttyUSB0"),
         {QStringLiteral("--serial /dev/ttyUSB0 --baud 9600 --parity none")},
         {}},
        {QStringLiteral("  SERIAL\t3   19200 "),
         {QStringLiteral("--serial 3 --baud 19200 --parity none")},
         {}},
        {QStringLiteral("\n  \nLan h:1\n\t\nSerial COM4 38400 EVEN\n\n"),
         {QStringLiteral("--lan h:1"), QStringLiteral("--serial COM4 --baud 38400 --parity even")},
         {}},
        {QStringLiteral("lan h:1\n serial 3 1200 "), {}, QStringLiteral("serial 3 1200:")},
        {QStringLiteral("serial 3 even"), {}, QStringLiteral("serial 3 even:")},
        {QStringLiteral("serial 3 9600 mark"), {}, QStringLiteral("serial 3 9600 mark:")},
        {QStringLiteral("serial 3 9600 odd 1"), {}, QStringLiteral("serial 3 9600 odd 1:")},
        {QStringLiteral("lan h:1 h:2"), {}, QStringLiteral("lan h:1 h:2:")},
        {QStringLiteral("serial"), {}, QStringLiteral("serial:")},
        {QStringLiteral("usb /dev/ttyACM0"), {}, QStringLiteral("usb /dev/ttyACM0:")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        QString error;
        QStringList arguments;
        for (const TStationLink& link : TSettingsDialog::ParseLinks(c.Text, error))
            arguments << link.Arguments().join(u' ');
        EXPECT_EQ(arguments, c.Arguments);
        if (c.Refused.isEmpty())
            EXPECT_EQ(error, QString());
        else
            EXPECT_TRUE(error.startsWith(c.Refused)) << error.toStdString();
    }
}

void Type(TSettingsDialog& dialog, const char* box, const QString& text) {
    if (auto* line = dialog.findChild<QLineEdit*>(QLatin1String(box)))
        line->setText(text);
    else
        dialog.findChild<QPlainTextEdit*>(QLatin1String(box))->setPlainText(text);
}

// OK in the real dialog: a fixture switched off stays off while its link stays, wherever its line
// moved; a password in the store's URL, or an unknown kind of link, is refused in a box (that does
// not show the password), and the dialog stays open.
TEST_F(StationConfig, TheDialogKeepsAFixtureOffAndRefusesWhatCannotRun) {
    TStationSettings settings;
    settings.Name = QStringLiteral("line4");
    settings.StoreUrl = QStringLiteral("sqlite:") + Dir.filePath(QStringLiteral("p.db"));
    QString error;
    settings.Links = TSettingsDialog::ParseLinks(
        QStringLiteral("serial /dev/ttyUSB0\nlan 127.0.0.1:4001\nserial /dev/ttyUSB1"), error);
    settings.Links[1].InUse = false;
    DialogAnswerer answerer;

    TSettingsDialog dialog(settings);
    dialog.show();
    Type(dialog, "links",
         QStringLiteral("lan 127.0.0.1:4001\nserial /dev/ttyUSB0 19200 even\nserial 3"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(answerer.Seen().isEmpty());
    QList<bool> inUse;
    for (const TStationLink& link : dialog.Settings().Links)
        inUse << link.InUse;
    EXPECT_EQ(inUse, (QList<bool>{false, true, true}));

    TSettingsDialog again(settings);
    again.show();
    Type(again, "store", QStringLiteral("postgresql://op:s3cret@127.0.0.1/prod"));
    again.accept();
    ASSERT_EQ(answerer.Seen().size(), 1);
    EXPECT_TRUE(answerer.Seen()[0].text.contains(QStringLiteral("PGPASSWORD")));
    EXPECT_FALSE(answerer.Seen()[0].text.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(again.isVisible());
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_EQ(again.Settings().StoreUrl, settings.StoreUrl);

    // A kind that the file had and no link has is shown as it is and refused, never run serial.
    settings.Links[2].OtherKind = QStringLiteral("usb");
    TSettingsDialog unknown(settings);
    unknown.show();
    unknown.accept();
    ASSERT_EQ(answerer.Seen().size(), 2);
    EXPECT_TRUE(answerer.Seen()[1].text.startsWith(QStringLiteral("usb /dev/ttyUSB1 9600 none:")))
        << answerer.Seen()[1].text.toStdString();
    EXPECT_NE(unknown.result(), QDialog::Accepted);
}

}  // namespace
