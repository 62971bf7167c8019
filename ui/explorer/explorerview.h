#pragma once

#include "boxes/boxinfo.h"
#include "boxes/filesystemitem.h"
#include "core/tasks.h"
#include "ui/controls/commands.h"
#include "ui/explorer/explorerhistory.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QMimeData;
class QStackedWidget;
class QTimer;
class QToolButton;
class TQBoxBarModel;
class TQBoxBarView;
class TQExplorerIconView;
class TQExplorerListView;
class TQExplorerSortModel;
class TQFileItemModel;
class TQFolderListing;
class TQLocationBar;

// One explorer pane: a member's boxes in the box bar, the selected box's
// folders as an outline or as icons, the history, and the file commands.
//
// Own pane: this computer's device disk (local items, the receive-only
// box first). Member pane: another member's published boxes, reached by
// its address. Placeholder: no member; disabled.
//
// Every listing runs without blocking the window (TQFolderListing); while
// one runs the pane says so, and a listing that fails says why in the
// pane's own area.
class TQExplorerViewController : public QWidget
{
    Q_OBJECT
    // What the pane's View menu reads of its content (TQPaneWidget).
    Q_PROPERTY(int sortKey READ sortKey)
    Q_PROPERTY(bool sortAscending READ sortAscending)
    Q_PROPERTY(bool listViewMode READ isListViewMode)
public:
    enum Kind { Own, Placeholder, Member };

    TQExplorerViewController(Kind kind, const QString &memberIp, int colorIndex, QWidget *parent = nullptr);
    ~TQExplorerViewController() override;

    Kind kind() const { return m_kind; }
    bool isRemote() const { return m_kind != Own; }
    // The member address handed to the file operations; empty for the own pane.
    QString memberIp() const { return m_kind == Own ? QString() : m_memberIp; }
    bool disabled() const { return m_disable; }
    void setDisable(bool v);
    void setAccountName(const QString &name);
    QString accountName() const;
    void setColorIndex(int index);
    int colorIndex() const { return m_colorIndex; }

    // Navigation.
    void reloadBox();
    void setSelectedBoxInfo(const TQBoxInfo &box);
    void openDir(const QString &folder);
    void reloadFileSystem();
    // Lists the shown folders again for changes made elsewhere and merges
    // them in place: no history step, no loading note, the selection and
    // the expanded rows kept. Nothing while a search's results are shown
    // or a listing is under way, unless restart (this application made a
    // change, which a listing under way may not see).
    void relist(bool restart = false);
    // Whether the folder (a path of this pane's member) has rows shown: the
    // folder shown or an expanded sub-folder of it.
    bool showsFolder(const QString &folder) const;
    // This application changed these folders of a member (ip, empty for
    // this computer): every pane of that member that shows one of them
    // lists it again. No folders: every pane of the member.
    static void foldersChanged(const QString &ip, const QStringList &folders);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void moveBack();
    Q_INVOKABLE void moveNext();
    Q_INVOKABLE void moveParent();
    bool canBack() const { return m_history.canBack(); }
    bool canNext() const { return m_history.canNext(); }
    bool hasParent() const;
    void setControlsEnabled();
    void clearUndoHistory();
    Q_INVOKABLE void changeViewToIcon();
    Q_INVOKABLE void changeViewToList();
    bool isListViewMode() const;
    Q_INVOKABLE void sortBy(int key, bool ascending);
    int sortKey() const;
    bool sortAscending() const;
    // Searches the shown folder's tree (a member's through its search
    // command) off the window's thread; the results then take the place of
    // the listing until an empty text brings the listing back.
    void beginSearch(const QString &text);
    bool searching() const { return m_searching; }
    // The folder searched, as the header names it.
    QString searchedFolderText() const;
    // A member's search-result document read as items: only entries whose
    // name is one path component and whose folder lies within the folder
    // searched are taken (the rest were not asked for).
    static TQFileSystemItemList searchResultItems(const QString &document, const QString &searchedFolder,
                                                  const QString &ipAddress);
    QString boxNameText() const;
    // Where the pane is: the member, the box and each folder down to the
    // one shown (TQLocationBar); a click on a part goes there.
    TQLocationBar *locationBar() const { return m_location; }

    // What the status bar counts: the rows the pane shows (the expanded
    // sub-folders' rows with them in the list, the top level as icons)
    // and the items acted on.
    int displayCount() const;
    int selectedCount() const { return int(selectedFileList().size()); }
    // The free bytes of the disk the pane shows, as last asked: this
    // computer's device disk for the own pane, the member's through its
    // disk-capacity command for a member's. Asked off the window's
    // thread (refreshFreeSpace), once per listing; empty until answered
    // and for the placeholder.
    std::optional<quint64> freeSpace() const { return m_freeSpace; }
    void refreshFreeSpace();
    // Folders before files in both views.
    void setFoldersFirst(bool first);
    void setIconSize(int v);
    // The box bar narrowed to icons (on) or 140 wide with names (off).
    void toggleOutline(bool narrow);
    int boxBarWidth() const;

    QString rootDir() const { return m_rootDir; }
    QString currentDir() const { return m_currentDir; }
    TQBoxInfo selectedBoxInfo() const { return m_selectedBox; }
    QList<TQBoxInfo> boxes() const;
    bool loading() const;
    // The error shown in the pane's area; empty when none.
    QString errorText() const;
    TQFileItemModel *model() const { return m_model; }
    TQExplorerSortModel *sortModel() const { return m_sort; }
    TQExplorerListView *listView() const { return m_list; }
    TQExplorerIconView *iconView() const { return m_icons; }
    TQBoxBarView *boxBar() const { return m_boxBar; }
    TQBoxBarModel *boxBarModel() const { return m_boxModel; }
    // Selects the rows of these names in the shown folder (tests, search).
    // makeCurrent: the first of them also becomes the current item, scrolled to.
    void selectNames(const QStringList &names, bool makeCurrent = false);
    void selectAll();
    // Selects what is not selected and the other way round, among the rows shown.
    void invertSelection();
    // The search field takes the keys, its text selected.
    void focusSearch();
    QLineEdit *searchField() const { return m_search; }

    // The item acted on and all items acted on.
    TQFileSystemItemPtr selectedFileInfo() const;
    TQFileSystemItemList selectedFileList() const;
    // A click (context menu, double click) picks its row for the command.
    void setClickedItem(const TQFileSystemItemPtr &item) { m_clicked = item; }

    // File commands.
    void open();
    void openByApplication();
    void getInfo();
    void createFolder();
    void createAlias();
    void beginRename();
    // The new name of the item acted on.
    void endPathEditing(const QString &name);
    void endPathEditing(const QString &name, const TQFileSystemItemPtr &item);
    void moveToTrush();
    void doCopy();
    // The selected items on the clipboard to be moved by the next paste.
    void doCut();
    void paste();
    // Pastes or drops the items of mime into the folder; true when the
    // copy ended (or there was nothing to do).
    bool doPaste(const QMimeData *mime, const QString &toDir, bool isMove);
    void pasteAsArias();
    bool canPasteAlias() const;
    // A new folder, alias, rename, delete or information question of this
    // pane is under way (off the window thread); those commands wait for
    // its answer.
    bool fileCommandRunning() const { return m_fileCommand.pending(); }

    // Box bar commands.
    void deleteBox(int row);
    void renameBox(int row);
    void publishBox(int row, bool publish);
    void boxOrderChanged();
    // Boxes dragged into a new order: from row a to the boundary b.
    bool moveBox(int a, int b);
    // The folder of a box row (the drop target of files onto it).
    QString boxFolder(const TQBoxInfo &box) const;

    // What a drop of mime does here, with these keys held.
    int dropOperation(const QMimeData *mime, Qt::KeyboardModifiers modifiers) const;
    QMimeData *mimeDataFor(const TQFileSystemItemList &items) const;

    // Every live pane (the refresh after a paste reaches the source's panes).
    static QList<TQExplorerViewController *> all();

    // The window whose commands the context menus offer (the menu bar's
    // own actions, aimed at this pane while a menu is open); without one
    // the menus offer only the box rows' own entries.
    void setCommandSource(TQCommandSource *source) { m_commands = source; }

Q_SIGNALS:
    void statusChanged();
    // fileCommandRunning() changed.
    void fileCommandChanged();
    void focusRequested();
    // The box bar's New button: the window asks for the box.
    void newBoxRequested();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The entries of the box bar's menu for a click on row (-1 for none),
    // of the folder view's for a click at globalPos (explorermenus.cpp).
    // False when the rules show none.
    bool fillBoxBarMenu(QMenu &menu, int row);
    bool fillFolderMenu(QMenu &menu, const QPoint &globalPos);

private:
    // Runs one file command's work off the window thread; then, on the
    // window thread while this pane lives, done with its answer.
    template <typename Work, typename Done>
    void runFileCommand(Work work, Done done);
    void makeControls();
    QWidget *makeHeader();
    QLayout *makeButtonBar();
    QLayout *makeBoxColumn();
    QWidget *makeFolderViews();
    void applyBoxes(const QList<TQBoxInfo> &boxes, const QString &keepDir);
    void showState();
    void recordBoxChange(const TQBoxInfo &previous);
    void apply(const TQExplorerHistory::Entry &entry);
    TQFileSystemItemPtr folderItem(const QString &path) const;
    void refreshPanesOf(const QString &sourceIp, const QString &toDir);
    QString fetchForOpening(const TQFileSystemItemPtr &item);
    bool isFolderTarget(const TQFileSystemItemPtr &item, QString &target) const;
    void runChooser(const QString &file);
    void leaveResults();
    void showSearchResults(const TQFileSystemItemList &items, const QString &error);
    void memberChecked(bool answered, const QString &name, int tabColor);
    void refreshLocation();
    void locationClicked(int index);
    void watchShownFolders();
    void followCatalogue();

    Kind m_kind;
    QString m_memberIp;
    int m_colorIndex = 0;
    bool m_disable = false;
    bool m_boxChanging = false;
    bool m_isSkip = false;
    QString m_rootDir;
    QString m_currentDir;
    TQBoxInfo m_selectedBox;
    bool m_hasSelectedBox = false;
    TQExplorerHistory m_history;
    QString m_error;
    QString m_renamedTo; // selected once the folder's next listing shows it
    TQFileSystemItemPtr m_clicked;
    TQCommandSource *m_commands = nullptr;
    TQFileSystemItemPtr m_boxesRoot; // a member's top, listed for its boxes
    TQFolderListing *m_boxListing = nullptr;
    bool m_boxesLoading = false;
    QString m_pendingKeep;
    bool m_narrow = false;
    bool m_searching = false;
    bool m_inResults = false;
    bool m_checkingMember = false;
    quint64 m_searchRun = 0; // a search's answer counts only while it is the last one started
    TQTask m_searchTask;
    TQTask m_fileCommand;
    std::optional<quint64> m_freeSpace;
    bool m_freeSpaceAsked = false;  // an answer is under way
    bool m_freeSpaceAgain = false;  // asked again meanwhile

    TQFileItemModel *m_model;
    TQExplorerSortModel *m_sort;
    TQBoxBarModel *m_boxModel;
    QLabel *m_accountName = nullptr;
    QLabel *m_boxName = nullptr;
    QLabel *m_boxPublish = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_parent = nullptr;
    QToolButton *m_iconSegment = nullptr;
    QToolButton *m_listSegment = nullptr;
    QToolButton *m_boxToggle = nullptr;
    QToolButton *m_newBox = nullptr;
    QLineEdit *m_search = nullptr;
    TQBoxBarView *m_boxBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    TQExplorerListView *m_list = nullptr;
    TQExplorerIconView *m_icons = nullptr;
    QLabel *m_state = nullptr;
    // The own pane's folders follow the disk itself; changes come in
    // bursts (a copy writes many files), so they are taken together.
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_watchDelay = nullptr;
    QWidget *m_header = nullptr;
    TQLocationBar *m_location = nullptr;
};
