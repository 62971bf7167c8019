#pragma once

#include "boxes/filesystemitem.h"
#include "members/copyjob.h"
#include "members/copyjobobserver.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// The copy window: a copy job's bar, icon, two lines of text and its
// Cancel button, redrawn every 0.75 s while the job runs on its own
// thread. The window runs modally and ends with the job's exit code
// (0 done, 1 cancelled, 4 stopped on an error); closing it or Cancel asks
// the job to stop and waits for it to end, so nothing is left half done
// under a real name.
//
// Before any byte moves the window weighs the job's total size against
// the free space at the target and refuses a copy that cannot fit, naming
// both figures.
class TQCopyingWindowController : public QDialog, public TQCopyJobObserver
{
    Q_OBJECT
public:
    TQCopyingWindowController(const TQFileSystemItemList &items, const QString &fromIP, const QString &toDir,
                              const QString &toIP, bool isMove, QWidget *parent = nullptr);
    ~TQCopyingWindowController() override;

    // The whole entry: drops what a move would do to itself, runs the
    // window modally while anything is left. True when nothing was to be
    // done or the copy ended with 0.
    static bool copyFilesFromPathList(const TQFileSystemItemList &items, const QString &fromIP,
                                      const QString &toDir, const QString &toIP, bool isMove,
                                      QWidget *parent = nullptr);
    // Seen by tests: the window each run makes, as it opens.
    static void setOpenedHook(std::function<void(TQCopyingWindowController *)> hook);

    int exec() override;
    int exitCode() const { return m_exitCode; }
    QString message() const;
    QString detailMessage() const;
    // The item whose turn it is, as the window names it.
    QString currentItemText() const;
    QString refusal() const;
    void setEndpointFactory(TQCopyEndpointFactory factory) { m_factory = std::move(factory); }
    // Every name clash takes this answer instead of a question: the user
    // chose already (a document saved back over its original, or beside it).
    void setClashAnswer(std::optional<TQCopyClashAnswer> answer) { m_clashAnswer = answer; }
    // What "free space" the target has; 0 when it cannot be told. Member
    // targets ask the member (the disk-capacity command).
    static quint64 freeSpaceAt(const QString &toDir, const QString &toIP);

    void dialogCancel();
    void reject() override { dialogCancel(); }

    // TQCopyJobObserver, on the job's thread.
    void progress(const TQCopyProgress &progress) override;
    TQCopyClashAnswer askClash(TQCopyClash kind, const TQFileSystemItemPtr &item) override;
    void finished(int exitCode) override;

    // Redraws the bar and the lines now (the window does so every 0.75 s).
    void updateProgress();

private:

    TQFileSystemItemList m_items;
    QString m_fromIP;
    QString m_toDir;
    QString m_toIP;
    bool m_isMove;
    TQCopyEndpointFactory m_factory;
    std::optional<TQCopyClashAnswer> m_clashAnswer;
    std::unique_ptr<TQCopyJob> m_job;
    QProgressBar *m_bar;
    QLabel *m_icon;
    QLabel *m_message;
    QLabel *m_detail;
    QLabel *m_current;
    QPushButton *m_cancel;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_exitCode = TQCopyJob::Running;
    std::atomic<bool> m_weighed{false};
    std::atomic<bool> m_pause{false};
    mutable QMutex m_lock;
    QString m_refusal;
    QString m_sizeLine;
};
