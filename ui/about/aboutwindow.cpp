/*
 * Builds two dialogs: one shows the program's name, version and licence and can check for updates,
 * the other lists newer software and opens its download page. The check runs through TQTasks, and
 * a record it yields goes to TQApp::showNewerVersion(). The list starts empty;
 * setVersionCheckData() adds a row and its address together, and the selected row later picks the
 * address to open. Row numbers and m_urls therefore have to stay in step.
 */
#include "ui/about/aboutwindow.h"

#include "device/versioncheckdata.h"
#include "runtime/app.h"
#include "ui/controls/images.h"
#include "core/tasks.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

TQAboutVelmoraWindowController::TQAboutVelmoraWindowController(QWidget *parent) : TQModalDialog(parent)
{
    setObjectName(QStringLiteral("AboutVelmoraWindow"));
    setWindowTitle(tr("ヴェルモラについて"));
    // Labels and buttons are created without a parent; the window owns them once their layouts are
    // joined to this one.
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *logo = new QLabel;
    logo->setPixmap(TQImages::pixmap(QStringLiteral("velmora"), QSize(80, 80), devicePixelRatioF()));
    logo->setAlignment(Qt::AlignTop);
    row->addWidget(logo);
    auto *text = new QVBoxLayout;
    auto *name = new QLabel(tr("ヴェルモラ for Linux"));
    QFont big = name->font();
    // Scales the label's own font, so the name follows the application's font size: 10 points
    // become 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    name->setFont(big);
    text->addWidget(name);
    text->addWidget(new QLabel(tr("バージョン %1").arg(QStringLiteral("1.2"))));
    text->addWidget(new QLabel(tr("ヴェルモラ本体のディスクを無線LANのメンバーで共有するソフトウェアです。")));
    text->addWidget(new QLabel(QStringLiteral("© Velmora")));
    auto *license = new QLabel(tr("GNU 一般公衆利用許諾書 バージョン 3 以降 (GPL-3.0-or-later) の下で配布されます。無保証です。"));
    license->setObjectName(QStringLiteral("licenseLabel"));
    license->setTextFormat(Qt::PlainText);
    license->setWordWrap(true);
    text->addWidget(license);
    row->addLayout(text, 1);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox;
    // An action button does not emit accepted(), so the window stays open for the check; only OK
    // leads to dialogOK().
    QPushButton *check = buttons->addButton(tr("アップデートの確認"), QDialogButtonBox::ActionRole);
    check->setObjectName(QStringLiteral("confirmSoftwareUpdateButton"));
    m_check = check;
    connect(check, &QPushButton::clicked, this, &TQAboutVelmoraWindowController::confirmSoftwareUpdate);
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TQAboutVelmoraWindowController::dialogOK);
    layout->addWidget(buttons);
}

void TQAboutVelmoraWindowController::confirmSoftwareUpdate()
{
    // The update-check service answers in its own time; the button waits
    // for it, the window does not.
    if (!m_check->isEnabled())
        return;
    // The disabled state doubles as the mark of a running check, which the test above relies on.
    m_check->setEnabled(false);
    TQTasks::run(this, [] { return TQApp::newerVersion(); },
                 [this](const std::optional<TQVersionCheckData> &record) {
                     // Done first and without a condition, so the button comes back even when the
                     // record is empty.
                     m_check->setEnabled(true);
                     if (record)
                         TQApp::showNewerVersion(*record);
                 });
}

TQSoftwareUpdateWindowController::TQSoftwareUpdateWindowController(QWidget *parent) : TQModalDialog(parent)
{
    setObjectName(QStringLiteral("SoftwareUpdateWindow"));
    setWindowTitle(tr("ソフトウェア・アップデート"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("新しいバージョンのソフトウェアがあります。")));
    m_table = new QTableWidget(0, 3);
    m_table->setObjectName(QStringLiteral("versionTableView"));
    m_table->setHorizontalHeaderLabels({tr("ソフトウェア"), tr("バージョン"), tr("ダウンロード先")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The address column takes the width that the first two leave over.
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    // selectedRows() reports only rows selected in full, so the open button and selectedUrl()
    // depend on whole-row selection. Single selection leaves at most one row to choose from.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // An edit would change the address shown but not the one in m_urls.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMinimumSize(560, 140);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            &TQSoftwareUpdateWindowController::tableViewSelectionDidChange);
    layout->addWidget(m_table);
    auto *buttons = new QDialogButtonBox;
    m_open = buttons->addButton(tr("Webサイトを開く"), QDialogButtonBox::ActionRole);
    m_open->setObjectName(QStringLiteral("openWebSiteButton"));
    m_open->setEnabled(false);
    connect(m_open, &QPushButton::clicked, this, &TQSoftwareUpdateWindowController::openWebSite);
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TQSoftwareUpdateWindowController::dialogOK);
    layout->addWidget(buttons);
}

// Appends rather than replaces, also for a name already listed. With two rows present the new one
// gets index 2 and its address lands in m_urls[2]; sorting the table or removing a row would break
// this match.
void TQSoftwareUpdateWindowController::setVersionCheckData(const TQVersionCheckData &record)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // Only this one name goes through the translation; others are shown as received.
    const QString name = record.softwareName == QStringLiteral("ヴェルモラ専用ソフト for Linux")
                             ? tr("ヴェルモラ専用ソフト for Linux")
                             : record.softwareName;
    m_table->setItem(row, 0, new QTableWidgetItem(name));
    m_table->setItem(row, 1, new QTableWidgetItem(record.latestVersion));
    m_table->setItem(row, 2, new QTableWidgetItem(record.updateUrl));
    m_urls.append(record.updateUrl);
}

QString TQSoftwareUpdateWindowController::selectedUrl() const
{
    const auto rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    const int r = rows.first().row();
    // An empty result stands for no usable row, and openWebSite() then does nothing.
    return r >= 0 && r < m_urls.size() ? m_urls[r] : QString();
}

void TQSoftwareUpdateWindowController::openWebSite()
{
    // Only web addresses go to the browser: the address comes from the
    // network, and a file: or other scheme must not open something local.
    const QUrl url(selectedUrl(), QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        QDesktopServices::openUrl(url);
}

void TQSoftwareUpdateWindowController::tableViewSelectionDidChange()
{
    // Also runs when the selection is cleared, which disables the button again.
    m_open->setEnabled(!m_table->selectionModel()->selectedRows().isEmpty());
}
