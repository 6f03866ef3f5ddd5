#pragma once

#include <QString>
#include <QTranslator>
#include <memory>
#include <vector>

// The station's texts and Qt's own (its file dialogs, its text boxes' menus) in one language,
// "ko" or "en". The translators stay installed while the list lives.
std::vector<std::unique_ptr<QTranslator>> InstallStationTranslators(const QString& language);
