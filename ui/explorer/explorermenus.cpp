#include "ui/explorer/explorermenus.h"

#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <functional>
#include <optional>

namespace TQExplorerMenus {

namespace {
QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}
} // namespace

Shown boxBarMenu(const BoxBarState &state)
{
    if (state.disabled)
        return {};
    if (state.remote) {
        // A member's boxes are not in this computer's catalogue: publishing,
        // renaming, deleting or making one here would act on an own box of
        // the same name. Only what concerns the pane itself is offered.
        if (state.click == BoxClick::NoRow)
            return {{9, 10}, 0};
        return {{4, 7, 9, 10}, 0};
    }
    switch (state.click) {
    case BoxClick::CatalogueBox:
        return {range(1, BoxBarEntries), state.published ? 1 : 2};
    case BoxClick::ReceiveBox:
        return {{4, 7, 8, 9, 10}, 0};
    case BoxClick::NoRow:
        break;
    }
    return {{8, 9, 10}, 0};
}

QList<int> folderMenu(const FolderState &state)
{
    if (state.disabled)
        return {};
    return state.onItem ? range(1, 11) : range(12, FolderEntries);
}

} // namespace TQExplorerMenus

namespace {
// An entry of a context menu: a command of the menu bar (the window's own
// action of it, none without a window), an entry of this pane's own, or a
// line.
struct Entry
{
    std::optional<TQAction> command;
    QString text;
    std::function<void()> run;
};
const Entry line{};

// The entries the rules show, in their order; what was made for each
// (null for a line or a command without a window).
QList<QAction *> fill(QMenu &menu, TQCommandSource *commands, const QList<Entry> &list, const QList<int> &shown)
{
    QList<QAction *> made(list.size(), nullptr);
    for (int n : shown) {
        if (n < 1 || n > list.size())
            continue;
        const Entry &e = list[n - 1];
        if (e.command) {
            if (QAction *a = commands ? commands->commandAction(*e.command) : nullptr)
                menu.addAction(made[n - 1] = a);
        } else if (e.text.isEmpty()) {
            menu.addSeparator();
        } else {
            made[n - 1] = menu.addAction(e.text, e.run);
        }
    }
    return made;
}
} // namespace

void TQExplorerViewController::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("explorerMenu"));
    const QPoint inBar = m_boxBar->viewport()->mapFromGlobal(event->globalPos());
    const bool shown = m_boxBar->viewport()->rect().contains(inBar) ? fillBoxBarMenu(menu, m_boxBar->indexAt(inBar).row())
                                                                    : fillFolderMenu(menu, event->globalPos());
    // The commands act on this pane while the menu is open, and are
    // enabled by the menus' validation for it.
    if (shown && m_commands)
        m_commands->execWithTarget(this, menu, event->globalPos());
    else if (shown)
        menu.exec(event->globalPos());
    m_clicked.reset();
}

bool TQExplorerViewController::fillBoxBarMenu(QMenu &menu, int row)
{
    using namespace TQExplorerMenus;
    BoxBarState state{m_disable, isRemote(), BoxClick::NoRow, false};
    if (row == 0 && m_kind == Own)
        state.click = BoxClick::ReceiveBox;
    else if (row >= 0 && row < m_boxModel->boxes().size()) {
        state.click = BoxClick::CatalogueBox;
        state.published = m_boxModel->boxes().at(row).open() == 1;
    }
    const Shown shown = boxBarMenu(state);
    const QList<QAction *> made = fill(
        menu, m_commands,
        {{{}, tr("公開する"), [this, row] { publishBox(row, true); }},
         {{}, tr("公開しない"), [this, row] { publishBox(row, false); }},
         line,
         {{}, tr("開く"), [this, row] { m_boxBar->selectionModel()->setCurrentIndex(
                                             m_boxModel->index(row), QItemSelectionModel::ClearAndSelect); }},
         {{}, tr("名前を変更"), [this, row] { renameBox(row); }},
         {{}, tr("削除"), [this, row] { deleteBox(row); }},
         line,
         {TQAction::CreateNewBox, {}, {}},
         {TQAction::ChangeTabOrder, {}, {}},
         {TQAction::RefreshSelectedTab, {}, {}}},
        shown.entries);
    for (int n : {1, 2})
        if (QAction *a = made.value(n - 1)) {
            a->setCheckable(true);
            a->setChecked(shown.checked == n);
        }
    return !shown.entries.isEmpty();
}

bool TQExplorerViewController::fillFolderMenu(QMenu &menu, const QPoint &globalPos)
{
    QAbstractItemView *view = isListViewMode() ? static_cast<QAbstractItemView *>(m_list) : m_icons;
    const QModelIndex at = view->indexAt(view->viewport()->mapFromGlobal(globalPos));
    // The item clicked is the one acted on while the menu is open.
    m_clicked = at.isValid() ? m_model->itemAt(m_sort->mapToSource(at.siblingAtColumn(0))) : nullptr;
    // Icons: any selection counts as a click on an item.
    const bool onItem = m_clicked || (!isListViewMode() && m_icons->selectionModel()->hasSelection());
    const QList<int> shown = TQExplorerMenus::folderMenu({m_disable, onItem});
    using A = TQAction;
    fill(menu, m_commands,
         {{A::Open, {}, {}}, {A::OpenByApplication, {}, {}}, line, {A::GetInfo, {}, {}}, line, {A::Rename, {}, {}},
          {A::CreateNewAlias, {}, {}}, line, {A::Copy, {}, {}}, line, {A::MoveToTrush, {}, {}},
          {A::CreateNewFolder, {}, {}}, line, {A::Paste, {}, {}}, {A::PasteAlias, {}, {}}, line,
          {A::RefreshSelectedTab, {}, {}}},
         shown);
    return !shown.isEmpty();
}
