// The pane's boxes: the box bar filled from the catalogue (own pane) or
// the member's top folder, the box shown, and the member's check.
#include "ui/explorer/explorerview.h"

#include "boxes/boxmanager.h"
#include "boxes/boxnotifier.h"
#include "boxes/folderlisting.h"
#include "core/globaldata.h"
#include "members/membermanager.h"
#include "ui/controls/panecolors.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/explorer/panepaths.h"
#include "ui/frontend/translation.h"

#include <QItemSelectionModel>
#include <QLabel>

void TQExplorerViewController::reloadBox()
{
    if (m_disable)
        return;
    const QString keep = m_currentDir;
    if (m_kind == Own) {
        QList<TQBoxInfo> list{TQBoxInfo(TQBoxInfo::recvBoxName(), 0)};
        list += TQBoxManager::sharedManager()->list();
        applyBoxes(list, keep);
        return;
    }
    // A member's boxes are its top folder's entries.
    if (!m_boxListing) {
        m_boxListing = new TQFolderListing(this);
        connect(m_boxListing, &TQFolderListing::finished, this,
                [this](const TQFolderListResult &result, const TQFileSystemItem::ChildrenChange &) {
                    m_boxesLoading = false;
                    if (!result.ok()) {
                        m_error = result.message;
                        showState();
                        return;
                    }
                    m_error.clear();
                    QList<TQBoxInfo> list;
                    for (const auto &item : *m_boxesRoot->children())
                        list << TQBoxInfo(item->relativePath(), 1);
                    applyBoxes(list, m_pendingKeep);
                });
    }
    m_pendingKeep = keep;
    m_boxesRoot = folderItem(QString());
    m_boxesLoading = true;
    showState();
    m_boxListing->start(m_boxesRoot);
}

void TQExplorerViewController::applyBoxes(const QList<TQBoxInfo> &list, const QString &keepDir)
{
    const int r = m_hasSelectedBox ? m_boxModel->rowOf(m_selectedBox.name()) : -1;
    const QString previousBox = m_hasSelectedBox ? m_selectedBox.name() : QString();
    m_isSkip = true;
    m_boxModel->setBoxes(list);
    const int n = int(list.size());
    int s = 0;
    const int again = previousBox.isEmpty() ? -1 : m_boxModel->rowOf(previousBox);
    if (again >= 0)
        s = again;
    else if (r >= 0 && r < n)
        s = r;
    else if (n >= 2 && m_kind == Own && TQGlobalData::sharedManager()->softType() == TQSoftType::Server)
        s = 1;
    if (n == 0) {
        // A member without published boxes: nothing to show.
        m_hasSelectedBox = false;
        m_rootDir.clear();
        m_currentDir.clear();
        m_model->setRoot(nullptr);
        m_boxName->clear();
        m_boxPublish->clear();
        m_isSkip = false;
        setControlsEnabled();
        showState();
        Q_EMIT statusChanged();
        return;
    }
    const bool sameBox = again >= 0 && again == s && m_model->root();
    if (sameBox) {
        // The same box stays: its shown folders take their fresh entries in
        // place, so the selection and the expanded rows stay.
        m_boxBar->selectionModel()->setCurrentIndex(m_boxModel->index(s), QItemSelectionModel::ClearAndSelect);
        m_selectedBox = list[s];
        m_boxName->setText(m_selectedBox.displayName());
        m_boxPublish->setText(TQTranslation::core(m_selectedBox.publishText()));
        m_isSkip = false;
        reloadFileSystem();
        return;
    }
    m_isSkip = (r == s);
    m_boxBar->selectionModel()->clear();
    m_boxBar->selectionModel()->setCurrentIndex(m_boxModel->index(s), QItemSelectionModel::ClearAndSelect);
    // The folder shown before comes back when it still lies in the box.
    if (!keepDir.isEmpty() && keepDir != m_currentDir && TQPanePaths::standard(keepDir).startsWith(TQPanePaths::standard(m_rootDir) + u'/'))
        openDir(keepDir);
    m_isSkip = false;
    Q_EMIT statusChanged();
}

void TQExplorerViewController::setSelectedBoxInfo(const TQBoxInfo &box)
{
    if (m_hasSelectedBox && box.name() == m_selectedBox.name() && !m_currentDir.isEmpty())
        return;
    m_boxChanging = true;
    if (m_hasSelectedBox && !m_isSkip && m_selectedBox.name() != box.name())
        recordBoxChange(m_selectedBox);
    m_selectedBox = box;
    m_hasSelectedBox = true;
    const int row = m_boxModel->rowOf(box.name());
    if (row < 0) {
        setControlsEnabled();
        m_boxChanging = false;
        return;
    }
    const bool skip = m_isSkip;
    m_isSkip = true;
    if (m_boxBar->currentIndex().row() != row)
        m_boxBar->selectionModel()->setCurrentIndex(m_boxModel->index(row), QItemSelectionModel::ClearAndSelect);
    m_isSkip = skip;
    m_boxName->setText(box.displayName());
    m_boxPublish->setText(TQTranslation::core(box.publishText()));
    m_rootDir = boxFolder(box);
    m_currentDir = m_rootDir;
    openDir(m_rootDir);
    setControlsEnabled();
    m_boxChanging = false;
    Q_EMIT statusChanged();
}

void TQExplorerViewController::recordBoxChange(const TQBoxInfo &previous)
{
    m_history.record({m_currentDir, previous.name()});
}

void TQExplorerViewController::followCatalogue()
{
    // Whoever changes the catalogue (a box command here, the New Box
    // window, the publish selection, a member's request), the box bar
    // follows: at once when the change was made on this thread, so a box
    // command ends with its box bar right, queued from any other.
    TQBoxCatalogueNotifier *n = TQBoxManager::notifier();
    auto again = [this] { reloadBox(); };
    connect(n, &TQBoxCatalogueNotifier::catalogueLoaded, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxAdded, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxRemoved, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxRenamed, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxPublishChanged, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxesReordered, this, again);
}

void TQExplorerViewController::memberChecked(bool answered, const QString &name, int tabColor)
{
    showState();
    if (answered) {
        TQMemberManager::answeredAgain(m_memberIp);
        setAccountName(name);
        setColorIndex(tabColor);
        if (m_disable) {
            setDisable(false);
            reloadBox();
        }
        Q_EMIT statusChanged();
        return;
    }
    if (m_disable)
        return;
    // Told once, naming the member, whoever finds it quiet first.
    TQMemberManager::tellNotAnswering(m_memberIp, accountName());
    setDisable(true);
    setColorIndex(TQPaneColorIndex::MemberGone);
    Q_EMIT statusChanged();
}
