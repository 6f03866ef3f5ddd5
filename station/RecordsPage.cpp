#include "station/RecordsPage.h"

TRecordsPage::TRecordsPage(const QString& cli, const QString& storeUrl, const QString& job,
                           const QString& station, QWidget* parent)
    : QDialog(parent) {
    Q_UNUSED(cli);
    Q_UNUSED(storeUrl);
    Q_UNUSED(job);
    Q_UNUSED(station);
}
