#pragma once

#include "ui/controls/modaldialog.h"

#include <QList>

class QPushButton;
class QTableWidget;
class TQVersionCheckData;

// "AboutVelmoraWindow": the software's name, version and copyright, and a
// button that checks for a newer version.
class TQAboutVelmoraWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    explicit TQAboutVelmoraWindowController(QWidget *parent = nullptr);

public slots:
    void confirmSoftwareUpdate();

private:
    QPushButton *m_check;
};

// "SoftwareUpdateWindow": the newer versions reported, with their download
// addresses; the open button (enabled while a row is selected) opens the
// selected address in the browser.
class TQSoftwareUpdateWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    explicit TQSoftwareUpdateWindowController(QWidget *parent = nullptr);

    void setVersionCheckData(const TQVersionCheckData &record);
    QTableWidget *versionTableView() const { return m_table; }
    QPushButton *openWebSiteButton() const { return m_open; }
    // The address the open button would open; empty when no row is selected.
    QString selectedUrl() const;

public slots:
    void openWebSite();
    void tableViewSelectionDidChange();

private:
    QTableWidget *m_table;
    QPushButton *m_open;
    QList<QString> m_urls;
};
