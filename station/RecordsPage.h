#pragma once

#include <QDialog>

// This job's records, read-only: today's, a series', or the unresolved ones; exported to CSV as
// `quorrin-cli records --csv` writes it.
class TRecordsPage : public QDialog {
    Q_OBJECT
public:
    TRecordsPage(const QString& cli, const QString& storeUrl, const QString& job,
                 const QString& station, QWidget* parent = nullptr);
};
