/*
 * Shows one item's properties and, for a folder, adds up what is in it. The constructor fills the
 * rows, then starts a task in which count() walks the tree; each folder's own figures go through
 * the report callback to showProperty(), which adds them to the totals and renews the size texts.
 * The totals are therefore partial while counting() is true. Closing or destroying the window
 * cancels the task.
 */
#include "ui/boxes/getinfowindow.h"

#include "boxes/fileoperationmanager.h"
#include "core/mainthread.h"
#include "members/copyjob.h"
#include "ui/controls/plaintext.h"
#include "ui/explorer/fileitemmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Inserts commas from the right, so that an insertion does not shift the positions still to come:
// 1234567 gets one at 4 and then at 1, giving 1,234,567. Expects no minus sign, which would count
// as a digit.
QString grouped(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return digits;
}
} // namespace

TQGetInfoWindowController::TQGetInfoWindowController(const TQFileSystemItemPtr &item, const QString &ip,
                                                     QWidget *parent)
    : TQModalDialog(parent), m_item(item), m_ip(ip)
{
    setObjectName(QStringLiteral("GetInfoWindow"));
    // Takes the last non-empty part of the path with either separator, so "C:\docs\work\" gives
    // "work" despite the trailing one.
    const QString name = QString(item->fullPath()).replace(u'\\', u'/').section(u'/', -1, -1, QString::SectionSkipEmpty);
    setWindowTitle(tr("%1の情報").arg(name));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("fileIconImage"));
    icon->setPixmap(TQFileItemModel::iconOf(*item).pixmap(48, 48));
    top->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *nameLabel = TQPlainText::label(name);
    nameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    QFont bold = nameLabel->font();
    bold.setBold(true);
    nameLabel->setFont(bold);
    m_sizeLabel = TQPlainText::label(item->fileSize());
    m_sizeLabel->setObjectName(QStringLiteral("fileSizeLabel"));
    auto *dateLabel = TQPlainText::label(tr("変更日：%1").arg(item->modifiedDate()));
    dateLabel->setObjectName(QStringLiteral("modificationDateLabel"));
    texts->addWidget(nameLabel);
    texts->addWidget(m_sizeLabel);
    texts->addWidget(dateLabel);
    top->addLayout(texts, 1);
    layout->addLayout(top);

    m_outline = new QTreeWidget;
    m_outline->setObjectName(QStringLiteral("outlineView"));
    m_outline->setColumnCount(2);
    m_outline->header()->hide();
    m_outline->setWordWrap(true);
    m_outline->setMinimumSize(380, 180);
    m_outline->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_outline->header()->setStretchLastSection(true);
    auto *general = new QTreeWidgetItem(m_outline, {tr("一般情報："), QString()});
    const QString created = TQFileSystemItem::dateText(item->creationDateDate());
    const QList<QPair<QString, QString>> rows = {
        {tr("　種類："), TQFileItemModel::kindTextOf(*item)}, {tr("サイズ："), TQFileItemModel::sizeTextOf(*item)}, {tr("　場所："), item->fullPath()},
        {tr("作成日："), created},         {tr("変更日："), item->modifiedDate()}};
    for (const auto &[key, value] : rows) {
        auto *row = new QTreeWidgetItem(general, {key, value});
        row->setToolTip(1, TQPlainText::toolTip(value));
        if (key == tr("サイズ："))
            m_sizeRow = row;
    }
    m_outline->expandAll();
    layout->addWidget(m_outline, 1);
    resize(440, 300);

    if (item->isDir()) {
        m_counting = true;
        const QString path = item->fullPath();
        // The report callback runs in the counting task, so it touches no widget itself but hands
        // the figures to TQTasks::deliver. The QPointer becomes null when the window is destroyed,
        // where a plain pointer would dangle.
        const QPointer<QObject> self(this);
        const Report report = [self](int items, qint64 bytes) {
            TQTasks::deliver(self, [self, items, bytes] {
                static_cast<TQGetInfoWindowController *>(self.data())->showProperty(items, bytes);
            });
        };
        m_count = TQTasks::run(
            this, [path, ip = m_ip, report](const std::atomic<bool> &cancel) { count(path, ip, 0, cancel, report); },
            [this] { m_counting = false; });
    }
}

// The count is the window's task: it ends (its answers dropped) with the window.
TQGetInfoWindowController::~TQGetInfoWindowController() { m_count.cancel(); }

// Cancels before the base class closes the dialog, and clears m_counting here so that counting()
// is false at once, without waiting for the task's finish callback.
void TQGetInfoWindowController::done(int code)
{
    m_count.cancel();
    m_counting = false;
    TQModalDialog::done(code);
}

// Reports a folder's direct children before descending, so the figures grow folder by folder. With
// files of 100 and 50 bytes and one subfolder it reports 3 items and 150 bytes, then recurses: a
// subfolder counts as an item but adds no bytes of its own. The start folder has depth 0 and a
// folder at MaxDepth is still listed; anything deeper is left out of the totals.
void TQGetInfoWindowController::count(const QString &path, const QString &ip, int depth,
                                      const std::atomic<bool> &cancel, const Report &report)
{
    if (cancel || depth > MaxDepth)
        return;
    const TQFolderListResult listed = TQFileOperationManager::listFolder(path, ip, &cancel);
    int items = 0;
    qint64 bytes = 0;
    for (const auto &child : listed.items) {
        if (cancel)
            return;
        ++items;
        if (child->isDir())
            continue;
        // A negative size is taken as 0, so it cannot lower the total.
        bytes += qMax<qint64>(0, child->fileSizeInt());
    }
    report(items, bytes);
    for (const auto &child : listed.items) {
        if (cancel)
            return;
        if (child->isDir())
            count(child->fullPath(), ip, depth + 1, cancel, report);
    }
}

void TQGetInfoWindowController::showProperty(int items, qint64 bytes)
{
    m_itemCount += items;
    m_totalSize += bytes;
    const QString size = TQCopyJob::formatNumber(m_totalSize);
    if (m_sizeRow) {
        const QString text = tr("%1 バイト（%2）、%3 項目の合計").arg(grouped(m_totalSize), size).arg(m_itemCount);
        m_sizeRow->setText(1, text);
        m_sizeRow->setToolTip(1, TQPlainText::toolTip(text));
    }
    m_sizeLabel->setText(size);
}

// The key must match the label exactly, including any full-width padding space the constructor
// gives it; an unknown key gives an empty string.
QString TQGetInfoWindowController::value(const QString &key) const
{
    const QTreeWidgetItem *general = m_outline->topLevelItem(0);
    for (int i = 0; general && i < general->childCount(); ++i)
        if (general->child(i)->text(0) == key)
            return general->child(i)->text(1);
    return {};
}

QString TQGetInfoWindowController::sizeLabelText() const { return m_sizeLabel->text(); }
