/*
 * Shows the outbox entries as a two-level tree, one row per entry with a child row per delivery,
 * and lets the user retry. reload() rebuilds the whole tree from the store; it runs at the start,
 * on the ledger's deliveriesChanged and after a retry. retrySelected() hands the work to TQTasks
 * and picks up the result in a second function. The outbox id, kept under OutboxIdRole on the
 * first item of a top row, links the tree to the ledger. One shared window exists at a time
 * through showShared().
 */
#include "ui/messages/deliverywindow.h"

#include "core/tasks.h"

#include "core/exception.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "core/store.h"
#include "members/deliveryledger.h"
#include "ui/controls/images.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The order must match the header labels and the item lists built in reload(), which are filled by
// position.
enum Column { Recipient, What, State, Since, Reason, ColumnCount };
constexpr int OutboxIdRole = Qt::UserRole + 1;

QStandardItem *plain(const QString &text)
{
    // Names and texts come from members and users: plain text, never edited.
    auto *item = new QStandardItem(text);
    // Items are editable by default, and a double click in the tree would open an editor.
    item->setEditable(false);
    return item;
}

// Text that is not an ISO date gives an empty cell rather than a wrong time.
QString localTime(const QString &iso)
{
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return t.isValid() ? QLocale().toString(t.toLocalTime(), QLocale::ShortFormat) : QString();
}

// The window deletes itself on close; the QPointer then turns null, and the next showShared()
// makes a new one.
QPointer<TQDeliveryWindow> &shared()
{
    static QPointer<TQDeliveryWindow> window;
    return window;
}

} // namespace

QString TQDeliveryWindow::stateText(const QString &state)
{
    if (state == TQDeliveryLedger::Delivered)
        return tr("配信済み");
    if (state == TQDeliveryLedger::Waiting)
        return tr("待機中");
    if (state == TQDeliveryLedger::Failed)
        return tr("失敗");
    // Any state other than the three above reads as cancelled.
    return tr("中止");
}

TQDeliveryWindow::TQDeliveryWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("DeliveryWindow"));
    setWindowTitle(tr("配信状況"));
    setWindowIcon(TQImages::icon(QStringLiteral("tb_message")));
    // shared() relies on this: without it a closed window would live on hidden and be shown again.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("deliverySummary"));
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(m_summary);
    m_model.setHorizontalHeaderLabels({tr("宛先"), tr("内容"), tr("状態"), tr("日時"), tr("理由")});
    m_view = new QTreeView;
    m_view->setObjectName(QStringLiteral("deliveryView"));
    m_view->setModel(&m_model);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setUniformRowHeights(true);
    m_view->header()->setStretchLastSection(true);
    layout->addWidget(m_view, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_retryButton = new QPushButton(tr("再試行"));
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    connect(m_retryButton, &QPushButton::clicked, this, &TQDeliveryWindow::retrySelected);
    buttons->addWidget(m_retryButton);
    auto *close = new QPushButton(tr("閉じる"));
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setMinimumSize(680, 300);
    resize(720, 420);

    // With this window as the receiver, Qt drops the connection when the window goes, so a late
    // change cannot reach a deleted object.
    connect(TQDeliveryLedger::notifier(), &TQDeliveryNotifier::deliveriesChanged, this, &TQDeliveryWindow::reload);
    reload();
}

// A retry still under way goes on (the deliveries are the ledger's); its
// answer is dropped with the window.
TQDeliveryWindow::~TQDeliveryWindow() = default;

TQDeliveryWindow *TQDeliveryWindow::showShared()
{
    if (!shared())
        shared() = new TQDeliveryWindow;
    shared()->show();
    shared()->raise();
    shared()->activateWindow();
    return shared();
}

void TQDeliveryWindow::reload()
{
    const QModelIndex current = m_view->currentIndex();
    const qint64 selected = current.isValid()
                                ? (current.parent().isValid() ? current.parent() : current).data(OutboxIdRole).toLongLong()
                                : 0;
    // Removing the rows deletes their items and makes indexes into them invalid, so nothing may
    // hold on to an old index past this point.
    m_model.removeRows(0, m_model.rowCount());
    auto store = TQGlobalData::sharedManager()->managedObjectContext();
    if (!store)
        return;
    QList<TQDeliveryObject> all;
    if (!store->fetchDeliveries(std::nullopt, std::nullopt, all))
        return;
    // The latest entries first.
    QMap<qint64, QList<TQDeliveryObject>> byEntry;
    for (const TQDeliveryObject &d : std::as_const(all))
        byEntry[d.outboxId] << d;
    // QMap gives its keys in ascending order, so the reversed list starts with the highest id, and
    // the cut to MaxEntries drops the lowest ones.
    QList<qint64> ids = byEntry.keys();
    std::reverse(ids.begin(), ids.end());
    if (ids.size() > MaxEntries)
        ids.resize(MaxEntries);
    int pending = 0;
    for (qint64 id : std::as_const(ids)) {
        std::optional<TQOutboxObject> o;
        // Deliveries whose outbox entry cannot be read get no row and are not counted as pending.
        if (!store->fetchOutbox(id, o) || !o)
            continue;
        const QList<TQDeliveryObject> &list = byEntry[id];
        QString what;
        if (o->kind == QLatin1String("chat")) {
            std::optional<TQChatMsgObject> record;
            store->fetchChatMsg(o->chatMsgId, record);
            // simplified() turns line breaks and runs of blanks into single spaces, which keeps
            // the text on one row. A message that is no longer in the store leaves the cell empty.
            what = record ? record->text.simplified() : QString();
        } else {
            // The files are stored one per line; skipping empty parts keeps a closing line break
            // from counting, so "a\nb\n" makes 2 files.
            const QStringList files = o->files.split(u'\n', Qt::SkipEmptyParts);
            what = tr("一斉送信: %1 ファイル").arg(files.size());
        }
        QStringList names;
        for (const TQDeliveryObject &d : list) {
            // A member may have several deliveries in one entry, one for each item, but is named
            // once in the top row.
            if (!names.contains(d.memberName))
                names << d.memberName;
            // Counts deliveries, not members: two items still waiting for one member add 2.
            // Delivered and cancelled ones add nothing.
            if (d.state == TQDeliveryLedger::Waiting || d.state == TQDeliveryLedger::Failed)
                ++pending;
        }
        QString state = TQDeliveryLedger::summary(list);
        if (state.isEmpty())
            state = stateText(TQDeliveryLedger::Delivered);
        QList<QStandardItem *> row{plain(names.join(QStringLiteral(", "))), plain(what), plain(state),
                                   plain(localTime(o->createdAt)), plain(QString())};
        // Just this item carries the id; child rows and the other columns have none, so a reader
        // has to go to the top row's first column.
        row[0]->setData(id, OutboxIdRole);
        for (const TQDeliveryObject &d : list) {
            // In an entry that is not a chat, a delivery without an item is the notice; the others
            // show the file's name without its folder.
            const QString item = o->kind == QLatin1String("chat")
                                     ? tr("メッセージ")
                                     : (d.item.isEmpty() ? tr("通知") : QFileInfo(d.item).fileName());
            QList<QStandardItem *> child{plain(d.memberName), plain(item), plain(stateText(d.state)),
                                         plain(localTime(d.changedAt)), plain(d.error)};
            // From here the parent item owns the children, as the model owns the row once it is
            // appended.
            row[0]->appendRow(child);
        }
        m_model.appendRow(row);
        // This has to wait for appendRow(), because an item outside a model has no valid index.
        if (id == selected)
            m_view->setCurrentIndex(row[0]->index());
    }
    m_summary->setText(pending == 0 ? tr("すべて配信済みです。") : tr("%1 件の配信が残っています。").arg(pending));
    // The last column is left out, since the header stretches it over the remaining width.
    for (int c = 0; c < ColumnCount - 1; ++c)
        m_view->resizeColumnToContents(c);
}

void TQDeliveryWindow::retrySelected()
{
    // The flag covers calls that do not come through the button, which is disabled for the same
    // time. Both are set back in the second function below.
    if (m_retrying)
        return;
    m_retrying = true;
    const QModelIndex current = m_view->currentIndex();
    std::optional<qint64> entry;
    // Leads from any cell, of a child or a top row, to the item that holds the id. With nothing
    // current, entry stays empty and goes to the ledger like that.
    if (current.isValid())
        entry = (current.parent().isValid() ? current.parent() : current).siblingAtColumn(0).data(OutboxIdRole).toLongLong();
    m_retryButton->setEnabled(false);
    // The work takes a copy of entry and not the window, since the window may be closed before the
    // work ends. Whatever touches the widgets belongs in the second function.
    TQTasks::run(
        this,
        [entry] {
            int delivered = 0;
            try {
                delivered = TQDeliveryLedger::retryFailed(entry) + TQDeliveryLedger::retryWaiting();
            } catch (const TQException &e) {
                TQLog::error(QStringLiteral("delivery retry: %1").arg(e.reason()));
            }
            return delivered;
        },
        [this](int delivered) {
            m_retrying = false;
            m_retryButton->setEnabled(true);
            reload();
            Q_EMIT retryFinished(delivered);
        });
}
