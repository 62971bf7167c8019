#pragma once

#include "core/chatmsg.h"
#include "members/copyjobendpoint.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <array>
#include <thread>
#include <vector>

class TQCopyJobObserver;
class TQMemberInfo;

// Data multicast: a set of files on this computer sent to the receive-only
// box of several members at once, each member then told so in a chat
// message that both sides keep. What the multicast window does once its
// send button is pressed, without the window.
//
// One thread per member copies every file through the copy job and sends
// the notice; while it runs, the member's `checked` mark is set. A further
// thread looks every 0.1 seconds for a member still marked and, when none
// is, calls the done callback (the window closes there). The sender owns
// its threads: wait() and the destructor join them.
class TQMulticastSender
{
public:
    using MemberList = QList<std::shared_ptr<TQMemberInfo>>;
    // The view of one member's copy (the copy window, a terminal, a test).
    using ObserverFactory = std::function<std::unique_ptr<TQCopyJobObserver>(const TQMemberInfo &member)>;

    enum class Check { Ok, NoMember, NoFile };
    enum class MemberResult { Pending, Delivered, CopyFailed, NoticeFailed, Refused };

    // What the send button checks first, and the alert for each refusal
    // (information, titled "一斉送信").
    static Check check(const MemberList &members, const QStringList &files);
    static QString checkMessage(Check check);
    static bool alertIfRefused(const MemberList &members, const QStringList &files);

    // The members the selection offers: the server software alone, which
    // has a device and so a receive-only box.
    static MemberList selectable(const MemberList &members);

    // The paths a drop adds to `files`: those that exist, are no folder and
    // are not listed yet, in the order given. acceptsDrop: whether a drag of
    // these paths is taken at all (at least one is not a folder).
    static QStringList addDropped(const QStringList &files, const QStringList &dropped);
    static bool acceptsDrop(const QStringList &dropped);

    // The notice's text, naming this user.
    static QString noticeText(const QString &userName);
    // The notice from this user to one member.
    static TQChatMsg makeNotice(const TQMemberInfo &member, const QDateTime &now);

    TQMulticastSender(QStringList files, MemberList members, ObserverFactory observers = {},
                      TQCopyEndpointFactory endpoints = {});
    ~TQMulticastSender();
    TQMulticastSender(const TQMulticastSender &) = delete;
    TQMulticastSender &operator=(const TQMulticastSender &) = delete;

    // Marks every member and starts its thread and the waiting thread;
    // done runs on the waiting thread once no member is marked.
    void start(std::function<void()> done = {});
    // Blocks until every thread has ended (through the main thread's join
    // helper, so the copy windows keep being answered).
    void wait();
    bool finished() const { return m_finished; }

    // Who the notices come from (default: this user's settings and
    // listenIp) and whether the delivered ones are kept in the chat store
    // (default: yes). Before start().
    void setSender(const QString &id, const QString &name, const QString &ip);
    void setStoreNotices(bool store) { m_storeNotices = store; }
    // Whether the sending is kept in the delivery ledger (default: yes,
    // when there is a store), so that a member away now gets the files and
    // the notice when it is back. Before start().
    void setUseLedger(bool use) { m_useLedger = use; }
    // The ledger's entry of this sending (0 before start or without one).
    qint64 outboxId() const { return m_outboxId; }

    // Each member's result, in the order given.
    QList<MemberResult> results() const;
    // The result code of each member's notice command (0 when none ran or it was delivered).
    QList<int> noticeErrors() const;

    // One member's copy and notice, on the calling thread; clears its mark.
    MemberResult sendDataToMember(const std::shared_ptr<TQMemberInfo> &member);

private:
    void waitUntilDone(std::function<void()> done);

    QStringList m_files;
    MemberList m_members;
    ObserverFactory m_observers;
    TQCopyEndpointFactory m_endpoints;
    mutable std::mutex m_lock;
    QList<MemberResult> m_results;
    QList<int> m_noticeErrors;
    std::vector<std::thread> m_threads;
    std::thread m_waiter;
    std::atomic<bool> m_finished{false};
    std::optional<std::array<QString, 3>> m_sender;
    bool m_storeNotices = true;
    bool m_useLedger = true;
    std::atomic<qint64> m_outboxId{0};
};
