#pragma once

#include "members/multicastsender.h"

#include <QFrame>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;
class TQFileListModel;

// The area of the multicast window that takes files dragged onto it: a
// drag is taken for copying when it names at least one file that is not a
// folder; a drop hands every path it names to the window.
class TQMulticastDropArea : public QFrame
{
    Q_OBJECT
public:
    explicit TQMulticastDropArea(QWidget *parent = nullptr);

    // The local paths a drag carries (file URLs only).
    static QStringList pathsOf(const class QMimeData *mime);

signals:
    void dropped(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// "MulticastWindow": files dragged in, the server members chosen, the send
// button copies every file into each member's receive-only box and tells
// the member so. The window hides while sending and closes when every
// member is done; its files and members stay for the next showing.
class TQMulticastWindowController : public QWidget
{
    Q_OBJECT

public:
    using MemberList = TQMulticastSender::MemberList;

    explicit TQMulticastWindowController(QWidget *parent = nullptr);
    ~TQMulticastWindowController() override;

    QStringList fileList() const;
    MemberList memberList() const { return m_memberList; }
    void setMemberList(const MemberList &members);
    void addFiles(const QStringList &paths);
    bool sending() const { return m_sender && !m_sender->finished(); }
    TQMulticastSender *sender() const { return m_sender.get(); }

    void selectMulticastTarget();
    void onDelete();
    void dialogOK();
    void dialogCancel() { close(); }

    TQMulticastDropArea *dropTableView() const { return m_dropTableView; }
    QTableView *fileListTableView() const { return m_fileListTableView; }
    QLineEdit *destinationTextField() const { return m_destinationTextField; }

    // The view of each member's copy; by default the copy job's own (its
    // errors in an alert, a name clash stops that member's copy).
    static void setObserverFactory(TQMulticastSender::ObserverFactory factory);

signals:
    // Every chosen member is done; the window has closed.
    void sendingFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sendingDone();

    TQFileListModel *m_files;
    MemberList m_memberList;
    TQMulticastDropArea *m_dropTableView;
    QTableView *m_fileListTableView;
    QLineEdit *m_destinationTextField;
    QPushButton *m_okButton;
    std::unique_ptr<TQMulticastSender> m_sender;
};
