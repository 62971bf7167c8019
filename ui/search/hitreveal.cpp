#include "ui/search/hitreveal.h"

#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"

#include <QItemSelectionModel>

namespace {
// How long a pane may take to list its boxes and the folder (at 20 ms a look).
constexpr int MaxTicks = 3000;
} // namespace

TQHitReveal *TQHitReveal::reveal(TQExplorerViewController *pane, const QString &folder, const QString &name)
{
    if (!pane)
        return nullptr;
    // One reveal at a time per pane: the latest asked wins.
    for (TQHitReveal *old : pane->findChildren<TQHitReveal *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto *r = new TQHitReveal(pane, folder, name);
    QTimer::singleShot(0, r, &TQHitReveal::step);
    return r;
}

TQHitReveal::TQHitReveal(TQExplorerViewController *pane, QString folder, QString name)
    : QObject(pane), m_pane(pane), m_folder(std::move(folder)), m_name(std::move(name))
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &TQHitReveal::step);
    connect(pane, &TQExplorerViewController::statusChanged, this, &TQHitReveal::step, Qt::QueuedConnection);
    m_timer.start();
}

void TQHitReveal::step()
{
    if (!m_pane)
        return finish(false);
    if (++m_ticks > MaxTicks)
        return finish(false);
    if (m_pane->loading())
        return;
    if (m_stage == 0) {
        // The box that holds the folder: the longest box folder above it.
        const TQBoxInfo *best = nullptr;
        const QList<TQBoxInfo> boxes = m_pane->boxes();
        qsizetype bestLength = -1;
        for (const TQBoxInfo &box : boxes) {
            const QString top = m_pane->boxFolder(box);
            if ((m_folder == top || m_folder.startsWith(top + u'/')) && top.size() > bestLength) {
                best = &box;
                bestLength = top.size();
            }
        }
        if (!best)
            return finish(false);
        m_stage = 1;
        if (m_pane->selectedBoxInfo().name() != best->name() || m_pane->currentDir().isEmpty())
            m_pane->setSelectedBoxInfo(*best);
        if (m_pane->currentDir() != m_folder)
            m_pane->openDir(m_folder);
        if (m_pane->loading())
            return;
    }
    if (m_stage == 1) {
        if (m_pane->currentDir() != m_folder)
            return finish(false);
        m_pane->selectNames({m_name});
        QAbstractItemView *view = m_pane->isListViewMode() ? static_cast<QAbstractItemView *>(m_pane->listView())
                                                           : static_cast<QAbstractItemView *>(m_pane->iconView());
        const QModelIndexList chosen = view->selectionModel()->selectedIndexes();
        if (chosen.isEmpty())
            return finish(false);
        view->setCurrentIndex(chosen.first());
        view->scrollTo(chosen.first());
        view->setFocus();
        finish(true);
    }
}

void TQHitReveal::finish(bool found)
{
    m_timer.stop();
    m_stage = 2;
    disconnect(m_pane, nullptr, this, nullptr);
    Q_EMIT done(found);
    deleteLater();
}
