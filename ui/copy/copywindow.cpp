/*
 * Runs a copy or move job on its own thread behind a modal window and reports how it ended. exec()
 * creates the job, starts it and enters the modal loop, while a timer on the window's thread polls
 * the job through updateProgress(). The job calls back on its own thread: progress() weighs the
 * size, askClash() carries a question over to the main thread, and finished() queues the end of
 * the modal run. Texts passed between the threads are guarded by m_lock, the flags are atomic.
 */
#include "ui/copy/copywindow.h"

#include "boxes/fileoperationmanager.h"
#include "core/alert.h"
#include "core/config.h"
#include "core/mainthread.h"
#include "members/memberfileoperations.h"
#include "ui/copy/clashdialogs.h"
#include "ui/explorer/fileitemmodel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The hook lives inside the function so that it is built on first use; the reference lets
// setOpenedHook() replace the very object exec() calls.
std::function<void(TQCopyingWindowController *)> &openedHook()
{
    static std::function<void(TQCopyingWindowController *)> hook;
    return hook;
}

// The first part of a member's path, with either kind of slash: "\Docs\sub\a.txt" and "Docs/sub"
// both give "/Docs", while an empty path or "/" gives the empty text.
QString boxOf(const QString &memberPath)
{
    const QStringList parts = QString(memberPath).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : u'/' + parts.first();
}
} // namespace

TQCopyingWindowController::TQCopyingWindowController(const TQFileSystemItemList &items, const QString &fromIP,
                                                     const QString &toDir, const QString &toIP, bool isMove,
                                                     QWidget *parent)
    : QDialog(parent), m_items(items), m_fromIP(fromIP), m_toDir(toDir), m_toIP(toIP), m_isMove(isMove)
{
    setObjectName(QStringLiteral("CopyingWindow"));
    setWindowTitle(isMove ? tr("移動") : tr("コピー"));
    setModal(true);
    auto *layout = new QHBoxLayout(this);
    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("fileIconImage"));
    if (!items.isEmpty())
        m_icon->setPixmap(TQFileItemModel::iconOf(*items.first()).pixmap(48, 48));
    m_icon->setFixedSize(52, 52);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    auto *right = new QVBoxLayout;
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_current = new QLabel;
    m_current->setObjectName(QStringLiteral("currentItem"));
    m_current->setTextFormat(Qt::PlainText);
    m_current->setMinimumWidth(1); // a long name is cut, never the window widened
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setRange(0, 0); // moving until the job has counted
    m_bar->setTextVisible(false);
    m_detail = new QLabel;
    m_detail->setObjectName(QStringLiteral("detailMessage"));
    m_detail->setTextFormat(Qt::PlainText);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(tr("キャンセル"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_cancel);
    right->addWidget(m_message);
    right->addWidget(m_current);
    right->addWidget(m_bar);
    right->addWidget(m_detail);
    right->addLayout(buttons);
    layout->addLayout(right, 1);
    setMinimumWidth(440);
    connect(m_cancel, &QPushButton::clicked, this, &TQCopyingWindowController::dialogCancel);
    m_timer.setInterval(750);
    connect(&m_timer, &QTimer::timeout, this, &TQCopyingWindowController::updateProgress);
}

TQCopyingWindowController::~TQCopyingWindowController()
{
    // The job's thread still calls this observer until it has ended.
    if (m_job)
        m_job->end();
}

void TQCopyingWindowController::setOpenedHook(std::function<void(TQCopyingWindowController *)> hook)
{
    openedHook() = std::move(hook);
}

bool TQCopyingWindowController::copyFilesFromPathList(const TQFileSystemItemList &items, const QString &fromIP,
                                                      const QString &toDir, const QString &toIP, bool isMove,
                                                      QWidget *parent)
{
    // The window gets the filtered list, not the caller's, so its icon and its job cover only what
    // will really be handled.
    const TQFileSystemItemList left = TQCopyJob::filterItems(items, fromIP, toDir, toIP, isMove);
    if (left.isEmpty())
        return true;
    TQCopyingWindowController window(left, fromIP, toDir, toIP, isMove, parent);
    // A cancelled copy and a failed one both come back as false; a caller that must tell them
    // apart needs the window's own exitCode().
    return window.exec() == TQCopyJob::Done;
}

int TQCopyingWindowController::exec()
{
    // The order matters: the job has to exist before updateProgress() can draw, and the endpoint
    // factory has to be set before the job starts. The hook runs ahead of start(), so it sees a
    // window whose job has not begun.
    m_job = std::make_unique<TQCopyJob>(m_items, m_fromIP, m_toDir, m_toIP, m_isMove, this);
    if (m_factory)
        m_job->setEndpointFactory(m_factory);
    m_clock.start();
    updateProgress();
    m_timer.start();
    if (openedHook())
        openedHook()(this);
    // The job may end before the modal loop is entered; finished() only queues its closing call,
    // which then waits for the loop.
    m_job->start();
    QDialog::exec();
    m_timer.stop();
    // Mostly the job has ended (finished() ends the modal run) and its
    // thread is only joined. The run also ends when the application does
    // (every event loop is left then, a clash question's too): the job is
    // called off with its conversations under way, its question answered
    // "cancel", and the end is not held up by the rest of the copy nor by
    // a member that takes its time.
    if (m_job->processing())
        m_job->abort();
    // The code comes from the job itself, not from QDialog::exec(), whose result says nothing of
    // the job when the application's end broke the loop.
    m_exitCode = m_job->end();
    // A refusal stops the job with cancel(), the same call the user's Cancel makes, so the code is
    // set to Failed here to keep the two apart.
    if (!refusal().isEmpty())
        m_exitCode = TQCopyJob::Failed;
    return m_exitCode;
}

// Also reached by Escape and by closing the window, through reject(). It leaves the modal run
// open: done() is called from finished(), so the window stays up while the job winds down.
void TQCopyingWindowController::dialogCancel()
{
    // The job stops at its next check; the window ends when it has.
    if (m_job)
        m_job->cancel();
    m_cancel->setEnabled(false);
}

QString TQCopyingWindowController::message() const { return m_message->text(); }

QString TQCopyingWindowController::detailMessage() const { return m_detail->text(); }

QString TQCopyingWindowController::currentItemText() const { return m_current->text(); }

// Written on the job's thread and read on the window's, hence the lock and the copy.
QString TQCopyingWindowController::refusal() const
{
    QMutexLocker l(&m_lock);
    return m_refusal;
}

// An empty toIP means a folder on this computer. For a member only the box is sent, not the folder
// within it: "/Docs/sub" asks about "/Docs".
quint64 TQCopyingWindowController::freeSpaceAt(const QString &toDir, const QString &toIP)
{
    if (toIP.isEmpty())
        return TQFileOperationManager::diskFreeSpace(toDir);
    return TQMemberFileOperations::freeSpace(boxOf(toDir), toIP).value_or(0);
}

void TQCopyingWindowController::progress(const TQCopyProgress &p)
{
    // The first count is made before any byte moves: the copy is weighed
    // against the room at the target once, here on the job's thread.
    if (p.totalSize < 0 || m_weighed.exchange(true))
        return;
    // A move within one place takes no more room than it frees.
    const bool samePlace = m_isMove && m_fromIP == m_toIP;
    // Asked before m_lock is taken: a member may be slow to reply, and updateProgress() would hold
    // up the window's thread waiting for the lock.
    const quint64 free = samePlace ? 0 : freeSpaceAt(m_toDir, m_toIP);
    const QString total = TQCopyJob::formatNumber(p.totalSize);
    QMutexLocker l(&m_lock);
    if (free > 0 || samePlace)
        m_sizeLine = samePlace ? QString() : tr("合計 %1／空き %2").arg(total, TQCopyJob::formatNumber(qint64(free)));
    // A free space of 0 means unknown and lets the copy go on. A total of 5000 bytes against 4000
    // free is refused, while exactly 4000 still passes.
    if (!samePlace && free > 0 && quint64(p.totalSize) > free) {
        m_refusal = tr("コピーする項目の合計 %1 が、コピー先の空き容量 %2 を超えています。")
                        .arg(total, TQCopyJob::formatNumber(qint64(free)));
        m_job->cancel();
    }
}

TQCopyClashAnswer TQCopyingWindowController::askClash(TQCopyClash kind, const TQFileSystemItemPtr &item)
{
    // An answer chosen beforehand is given straight from the job's thread, with no dialog and no
    // pause.
    if (m_clashAnswer)
        return *m_clashAnswer;
    TQCopyClashAnswer answer;
    answer.code = TQCopyClashAnswer::Cancel;
    // Keeps the timer's updateProgress() from redrawing the window behind the question; it must be
    // cleared again on every way out, or the bar stays still for the rest of the job.
    m_pause = true;
    const QString name = item ? item->relativePath() : QString();
    const QIcon icon = item ? TQFileItemModel::iconOf(*item) : QIcon();
    // The lambda works on this function's locals by reference, so the call has to wait until the
    // question is answered; the job stands still meanwhile.
    const bool ran = TQMainThread::run([&] {
        TQOverwriteConfirmWindow dialog(kind == TQCopyClash::File ? TQOverwriteConfirmWindow::File
                                                                  : TQOverwriteConfirmWindow::Folder,
                                        name, icon, m_isMove, this);
        const TQCopyClashAnswer::Code code = dialog.runModal();
        // Anything but the three going-on answers counts as Cancel, including the number exec()
        // returns when the application ends under the question.
        answer.code = code == TQCopyClashAnswer::Yes || code == TQCopyClashAnswer::No || code == TQCopyClashAnswer::Skip
                          ? code
                          : TQCopyClashAnswer::Cancel;
        answer.applyToAll = answer.code != TQCopyClashAnswer::Cancel && dialog.apllyAllCheckState();
    });
    m_pause = false;
    if (!ran)
        return TQCopyClashAnswer{};
    return answer;
}

void TQCopyingWindowController::finished(int exitCode)
{
    // Widgets may be touched only on their own thread, so the closing work is queued there; with
    // the window as context, the call is dropped if the window is gone first.
    QMetaObject::invokeMethod(this, [this, exitCode] {
        // Draws the final figures, since the last tick may be up to 750 ms old.
        updateProgress();
        const QString why = refusal();
        if (!why.isEmpty())
            TQAlert::error(tr("エラー"), why, tr("OK"));
        done(exitCode);
    }, Qt::QueuedConnection);
}

void TQCopyingWindowController::updateProgress()
{
    // There is no job before exec(), and a clash question holds the drawing still.
    if (!m_job || m_pause)
        return;
    const TQCopyProgress p = m_job->snapshot();
    // Counted from exec() and not stopped during clash questions, so the speed below is an average
    // over the whole run: 3,000,000 bytes after 10 s give 300,000 a second.
    const double seconds = m_clock.elapsed() / 1000.0;
    const TQCopyJob::Texts t = TQCopyJob::progressTexts(p, seconds, m_toDir, m_isMove);
    m_message->setText(t.message.shown());
    const QString name = m_job->currentName();
    const QString line = name.isEmpty() ? QString() : (m_isMove ? tr("移動中：%1") : tr("コピー中：%1")).arg(name);
    // Cut in the middle, so the start and the extension of a name stay visible. The floor of 80
    // pixels keeps some text while the label is still very narrow; the tooltip has the whole line.
    m_current->setText(m_current->fontMetrics().elidedText(line, Qt::ElideMiddle, qMax(80, m_current->width())));
    m_current->setToolTip(line);
    QString detail = t.detailMessage.shown();
    // The speed so far beside the time left.
    if (t.determinate && seconds > 0 && p.completeSize > 0)
        detail += QStringLiteral("  ") + tr("%1/秒").arg(TQCopyJob::formatNumber(qint64(double(p.completeSize) / seconds)));
    {
        QMutexLocker l(&m_lock);
        if (!m_sizeLine.isEmpty())
            detail = m_sizeLine + QStringLiteral("  ") + detail;
    }
    m_detail->setText(detail);
    // Until the job's total is known the bar keeps its 0 to 0 range, which Qt draws as a busy bar.
    // The percentage is cut, not rounded: 99.9 shows as 99.
    if (t.determinate) {
        m_bar->setRange(0, 100);
        m_bar->setValue(int(t.percent));
    }
}
