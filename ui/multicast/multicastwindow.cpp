/*
 * Collects files and recipients, then copies the files to those members while the window is
 * hidden. Paths from the drop area are merged into the file model, and recipients come from a
 * modal selection dialog. The send button has both checked, hides the window and starts a sender;
 * its completion is posted to the main thread, where the explorer panes are refreshed and the
 * window closes. The observer factory is shared by all windows and read at each send.
 */
#include "ui/multicast/multicastwindow.h"

#include "ui/explorer/explorerview.h"

#include "core/mainthread.h"
#include "core/memberinfo.h"
#include "members/copyjobobserver.h"
#include "ui/controls/images.h"
#include "ui/controls/modaldialog.h"
#include "ui/messages/deliverywindow.h"
#include "ui/models/listmodels.h"
#include "ui/multicast/multicastmemberselection.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Built on first use and returned by reference, so that setObserverFactory() can assign to it. It
// stays empty until then.
TQMulticastSender::ObserverFactory &observerFactory()
{
    static TQMulticastSender::ObserverFactory factory;
    return factory;
}
} // namespace

TQMulticastDropArea::TQMulticastDropArea(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("dropTableView"));
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setMinimumHeight(96);
    auto *layout = new QVBoxLayout(this);
    auto *icon = new QLabel;
    icon->setPixmap(TQImages::pixmap(QStringLiteral("multicast_drop"), QSize(40, 40), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *text = new QLabel(tr("送信するファイルをここにドラッグしてください"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
}

// URLs that are not local files, such as a web address, are passed over one by one, so a mixed
// drag still yields its local paths. Null data or data without URLs gives an empty list.
QStringList TQMulticastDropArea::pathsOf(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// Qt sends the later moves and the drop only to a widget that accepted the enter event, so this
// answer has to agree with that of the moves.
void TQMulticastDropArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Judged as every move of the drag is.
    dragMoveEvent(event);
}

void TQMulticastDropArea::dragMoveEvent(QDragMoveEvent *event)
{
    const QStringList paths = pathsOf(event->mimeData());
    if (!paths.isEmpty() && TQMulticastSender::acceptsDrop(paths)) {
        // The action is set outright because the source may propose a move, after which it could
        // remove its own files. accept() keeps the action set here, while acceptProposedAction()
        // would bring the proposed one back.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TQMulticastDropArea::dropEvent(QDropEvent *event)
{
    // The drop is judged again from its own data, as no result of the drag events is kept.
    const QStringList paths = pathsOf(event->mimeData());
    if (paths.isEmpty() || !TQMulticastSender::acceptsDrop(paths)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit dropped(paths);
}

// Takes effect for sends started after the call, since dialogOK() reads the factory when it
// creates a sender.
void TQMulticastWindowController::setObserverFactory(TQMulticastSender::ObserverFactory factory)
{
    observerFactory() = std::move(factory);
}

// Qt::Window makes this a window of its own even when it has a parent; the parent still owns it.
TQMulticastWindowController::TQMulticastWindowController(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("MulticastWindow"));
    setWindowTitle(tr("データ一斉送信"));
    setWindowIcon(TQImages::icon(QStringLiteral("tb_multisend")));
    auto *layout = new QVBoxLayout(this);

    auto *to = new QHBoxLayout;
    to->addWidget(new QLabel(tr("宛先：")));
    m_destinationTextField = new QLineEdit;
    m_destinationTextField->setObjectName(QStringLiteral("destinationTextField"));
    // The text is only a display of m_memberList; names typed here would never reach the list that
    // is sent to.
    m_destinationTextField->setReadOnly(true);
    m_destinationTextField->setPlaceholderText(tr("宛先を選択してください"));
    to->addWidget(m_destinationTextField, 1);
    auto *select = new QPushButton(TQImages::icon(QStringLiteral("msg_select_member")), tr("宛先選択..."));
    select->setObjectName(QStringLiteral("selectMulticastTargetButton"));
    connect(select, &QPushButton::clicked, this, &TQMulticastWindowController::selectMulticastTarget);
    to->addWidget(select);
    layout->addLayout(to);

    m_dropTableView = new TQMulticastDropArea;
    connect(m_dropTableView, &TQMulticastDropArea::dropped, this, &TQMulticastWindowController::addFiles);
    layout->addWidget(m_dropTableView);

    m_files = new TQFileListModel(tr("ファイル名"), this);
    m_fileListTableView = new QTableView;
    m_fileListTableView->setObjectName(QStringLiteral("fileListTableView"));
    m_fileListTableView->setModel(m_files);
    m_fileListTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_fileListTableView->verticalHeader()->hide();
    // onDelete() works on selected rows, so a click selects a whole row, and several rows can be
    // chosen at once.
    m_fileListTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fileListTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fileListTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fileListTableView->setMinimumHeight(140);
    layout->addWidget(m_fileListTableView, 1);

    auto *buttons = new QHBoxLayout;
    auto *remove = new QPushButton(tr("削除"));
    remove->setObjectName(QStringLiteral("deleteButton"));
    connect(remove, &QPushButton::clicked, this, &TQMulticastWindowController::onDelete);
    buttons->addWidget(remove);
    // Each recipient's state per file of what was sent before, with a
    // retry for the failed ones.
    auto *deliveries = new QPushButton(tr("配信状況..."));
    deliveries->setObjectName(QStringLiteral("showDeliveriesButton"));
    connect(deliveries, &QPushButton::clicked, this, [] { TQDeliveryWindow::showShared(); });
    buttons->addWidget(deliveries);
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("キャンセル"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &TQMulticastWindowController::dialogCancel);
    buttons->addWidget(cancel);
    m_okButton = new QPushButton(tr("送信"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &TQMulticastWindowController::dialogOK);
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);
    setMinimumWidth(440);
    resize(460, 420);
}

TQMulticastWindowController::~TQMulticastWindowController() = default; // the sender joins its threads

void TQMulticastWindowController::setMemberList(const MemberList &members)
{
    // The list itself is what gets sent to; the field shows the names joined, as in "A;B".
    m_memberList = members;
    QStringList names;
    for (const auto &m : members)
        names << m->memberName();
    m_destinationTextField->setText(names.join(u';'));
    // Setting the text leaves the cursor at its end, which would scroll a long list to its last
    // names. Position 0 shows the first ones.
    m_destinationTextField->setCursorPosition(0);
}

QStringList TQMulticastWindowController::fileList() const { return m_files->paths(); }

void TQMulticastWindowController::addFiles(const QStringList &paths)
{
    // The merging is left to the sender's rule: it gets the present and the new paths, and its
    // result replaces all rows.
    m_files->setPaths(TQMulticastSender::addDropped(m_files->paths(), paths));
}

void TQMulticastWindowController::selectMulticastTarget()
{
    TQMulticastMemberSelectionWindowController dialog(this);
    // Any other answer keeps the recipients chosen before.
    if (dialog.runModal() == TQWindowAnswer::Ok)
        setMemberList(dialog.selectedIdList());
}

void TQMulticastWindowController::onDelete()
{
    // The row numbers are gathered before the selection is cleared, as afterwards there would be
    // none to read. They are all numbers from before the removal, so they go to the model in one
    // call.
    QList<int> rows;
    for (const QModelIndex &index : m_fileListTableView->selectionModel()->selectedRows())
        rows << index.row();
    m_fileListTableView->clearSelection();
    m_files->removeRowsOf(rows);
}

void TQMulticastWindowController::keyPressEvent(QKeyEvent *event)
{
    // Both keys act as the delete button does and are not passed on; other keys keep their usual
    // handling.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        onDelete();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TQMulticastWindowController::dialogOK()
{
    // A running send must not be started over: the reset below would destroy its sender.
    if (sending())
        return;
    // When refused, the window stays open with its files and members, so the user can correct them
    // and press again.
    if (TQMulticastSender::alertIfRefused(m_memberList, fileList()))
        return;
    hide();
    // The old sender is destroyed before the new one is built, so two never exist side by side.
    m_sender.reset(); // the last one has ended; its threads are joined
    m_sender = std::make_unique<TQMulticastSender>(fileList(), m_memberList, observerFactory());
    // The window may be deleted between the end of the send and the posted call. The pointer is
    // therefore tested inside the posted part, on the main thread, where widgets may be touched.
    QPointer<TQMulticastWindowController> self(this);
    m_sender->start([self] {
        TQMainThread::post([self] {
            if (self)
                self->sendingDone();
        });
    });
}

void TQMulticastWindowController::sendingDone()
{
    // What arrived shows in the panes of the members it went to.
    for (const auto &member : m_memberList)
        if (member)
            TQExplorerViewController::foldersChanged(member->memberIp(), {});
    // Closed before the signal goes out, so that a listener finds the window already gone from the
    // screen.
    close();
    emit sendingFinished();
}
