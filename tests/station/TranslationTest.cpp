/*
 * Checks the station's translations in two ways. The first test copies each checked-in translation
 * file into a temporary directory, runs Qt's lupdate over the station sources against that copy,
 * and compares it with the original through Messages. It fails if the message count changed or if
 * any message is unfinished. The second test saves throwaway station settings, installs each
 * language's translators and builds the real window. It then checks that the window's labels,
 * buttons, menus and title, and Qt's own file dialog opened from the first menu, show only that
 * language.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <map>

#include "station/StationLanguage.h"
#include "station/StationTile.h"
#include "station/StationWindow.h"
#include "support/DialogAnswerer.h"

namespace {

// Every message of a translation file: its source and whether its translation is finished.
struct TMessage {
    QString Source;
    QString Translation;
    bool Finished = false;
};

std::vector<TMessage> Messages(const QString& file) {
    QFile in(file);
    // EXPECT rather than ASSERT, since this function returns a value; a file that will not open is
    // recorded as a failure and yields no messages.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    QDomDocument document;
    document.setContent(&in);
    std::vector<TMessage> messages;
    const QDomNodeList nodes = document.elementsByTagName(QStringLiteral("message"));
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement m = nodes.at(i).toElement();
        const QDomElement t = m.firstChildElement(QStringLiteral("translation"));
        TMessage message;
        message.Source = m.firstChildElement(QStringLiteral("source")).text();
        message.Translation = t.text();
        // lupdate marks a translation it holds unfinished with a type attribute, so any such
        // attribute, or text that is blank after trimming, counts as unfinished.
        message.Finished = !t.hasAttribute(QStringLiteral("type")) && !t.text().trimmed().isEmpty();
        messages.push_back(message);
    }
    return messages;
}

const QString kTranslations = QStringLiteral(QUORRIN_SOURCE_DIR "/station/translations");

// The translation files hold every text of the sources, each translated: lupdate run over the
// sources adds nothing to them and finds nothing unfinished.
TEST(StationTranslations, EveryTextOfTheSourcesIsTranslatedInBothLanguages) {
    for (const QString& language : {QStringLiteral("ko"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        QTemporaryDir dir;
        const QString file = QStringLiteral("quorrin-station_%1.ts").arg(language);
        const QString copy = dir.filePath(file);
        // lupdate rewrites the file it is given, so it works on a copy and the checked-in file
        // stays as it is for comparison.
        ASSERT_TRUE(QFile::copy(QDir(kTranslations).filePath(file), copy));
        const QString lupdate = QDir(QLibraryInfo::path(QLibraryInfo::BinariesPath))
                                    .filePath(QStringLiteral("lupdate"));
        QProcess run;
        // With -no-obsolete a text gone from the sources is dropped rather than kept, so removed
        // texts lower the count; added texts raise it and arrive unfinished.
        run.start(lupdate, {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                            QStringLiteral("none"), QStringLiteral(QUORRIN_SOURCE_DIR "/station"),
                            QStringLiteral("-ts"), copy});
        ASSERT_TRUE(run.waitForFinished(60000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        const std::vector<TMessage> checkedIn = Messages(QDir(kTranslations).filePath(file));
        const std::vector<TMessage> current = Messages(copy);
        EXPECT_EQ(current.size(), checkedIn.size())
            << "texts added or removed since the file was made";
        for (const TMessage& m : current)
            EXPECT_TRUE(m.Finished) << m.Source.toStdString();
    }
}

// The window in each language shows no text of the other: in Korean no English source text that
// has a Korean translation, in English no Hangul.
TEST(StationTranslations, TheWindowRendersInEachLanguage) {
    QTemporaryDir config;
    // Points the settings at the temporary directory, so Save and the window use a throwaway
    // configuration rather than the user's; it is unset at the end.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    TStationSettings settings;
    settings.Name = QStringLiteral("line4");
    settings.StoreUrl = QStringLiteral("sqlite:") + config.filePath(QStringLiteral("p.sqlite"));
    for (const QString& item : {QStringLiteral("/dev/ttyS90"), QStringLiteral("/dev/ttyS91")}) {
        TStationLink link;
        link.Item = item;
        settings.Links << link;
    }
    // The second link is left off, so its tile can be checked for the off state in Korean.
    settings.Links.last().InUse = false;
    QString error;
    ASSERT_TRUE(settings.Save(error));
    std::map<QString, QString> korean;
    for (const TMessage& m :
         Messages(QDir(kTranslations).filePath(QStringLiteral("quorrin-station_ko.ts"))))
        if (m.Translation != m.Source)
            korean[m.Source] = m.Translation;
    for (const QString& language : {QStringLiteral("ko"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        auto translators = InstallStationTranslators(language);
        ASSERT_FALSE(translators.empty());
        {
            // The window lives in its own scope, so it is destroyed before this language's
            // translators are cleared.
            TStationWindow window(QStringLiteral("/nonexistent/quorrin-cli"));
            window.show();
            QStringList texts;
            for (const QLabel* label : window.findChildren<QLabel*>())
                texts << label->text().split(u'\n');
            for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
                texts << button->text();
            for (const QAction* action : window.menuBar()->actions()) {
                texts << action->text();
                if (action->menu())
                    for (const QAction* item : action->menu()->actions())
                        texts << item->text();
            }
            texts << window.windowTitle();
            texts.removeAll(QString());
            // More than ten texts shows the search found the window's widgets and is not passing
            // on an empty list.
            ASSERT_GT(texts.size(), 10);
            static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
            for (const QString& text : texts) {
                if (language == QStringLiteral("en"))
                    EXPECT_FALSE(text.contains(hangul)) << text.toStdString();
                else
                    EXPECT_EQ(korean.count(text), 0u) << text.toStdString();
            }
            if (language == QStringLiteral("ko")) {
                EXPECT_EQ(window.StartButton()->text(), QStringLiteral("시작"));
                EXPECT_EQ(window.Tiles()[1]->StateText(), QStringLiteral("꺼짐"));
            }
            // The job's file dialog is Qt's own, in the station's language too.
            QStringList dialogTexts;
            DialogAnswerer answerer;
            // The queued action records the dialog's visible, non-empty labels and buttons, then
            // rejects it, so no file is chosen.
            answerer.AnswerWith([&](QWidget* dialog) {
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    if (label->isVisible() && !label->text().isEmpty())
                        dialogTexts << label->text();
                for (const QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->isVisible() && !button->text().isEmpty())
                        dialogTexts << button->text();
                qobject_cast<QDialog*>(dialog)->reject();
            });
            window.menuBar()->actions().first()->menu()->actions().first()->trigger();
            // At least four texts shows the dialog really opened and was read.
            ASSERT_GE(dialogTexts.size(), 4) << dialogTexts.join(u'|').toStdString();
            for (const QString& text : dialogTexts)
                EXPECT_EQ(text.contains(hangul), language == QStringLiteral("ko"))
                    << text.toStdString();
        }
        translators.clear();
    }
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
