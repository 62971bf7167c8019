#pragma once

#include <QDateTime>
#include <QSet>

#include "core/chatmsg.h"
#include "core/chatwindowcontroller.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <thread>

class QLineEdit;
class QPushButton;
class QTextEdit;
class TQMemberInfo;

// "VelmoraMessageWindow": one conversation, or, without members, the
// starting window from which a conversation is chosen. A conversation
// window registers itself with the chat store under its chat key while it
// lives, shows the messages from its first day through tomorrow, sends
// what is typed to every member and shows what arrives.
//
// Sending runs on a thread the window owns: the window stays drawn and
// answers the resend question while the members are waited for, but takes
// no second message and cannot be closed until the sending is over, as if
// it were blocked.
class TQVelmoraMessageWindowController : public QWidget, public TQChatWindowController
{
    Q_OBJECT

public:
    using MemberList = QList<std::shared_ptr<TQMemberInfo>>;

    // targetDate: the first day to show, as the text of a wire time (none:
    // today). chatKey: the key to register under; empty makes it from this
    // user and the members.
    explicit TQVelmoraMessageWindowController(const MemberList &members = {},
                                              const std::optional<QString> &targetDate = std::nullopt,
                                              const QString &chatKey = {}, QWidget *parent = nullptr);
    ~TQVelmoraMessageWindowController() override;

    // The chat store's side.
    void onMessage(const TQChatMsg &msg) override;
    bool isMiniaturized() const override { return isMinimized(); }
    void showWindow() override;

    bool isStartingWindow() const { return m_chatKey.isEmpty(); }
    QString chatKey() const { return m_chatKey; }
    MemberList targetMemberList() const { return m_targetMemberList; }
    bool sending() const { return m_sending; }

    void displayMessage(const TQChatMsg &msg);
    // The conversation once more from the store, each of this user's
    // messages with how far it got (after a change of the ledger).
    void reloadMessages();
    void sendMessage();
    void selectMessageTarget();
    void onSelectMember(const MemberList &members);
    void showMessageHistory();
    void onActivate();

    QLineEdit *targetNamesTextField() const { return m_targetNamesTextField; }
    QTextEdit *messageTextView() const { return m_messageTextView; }
    QLineEdit *inputTextField() const { return m_inputTextField; }
    QPushButton *sendButton() const { return m_sendButton; }

    // The window titles.
    static QString title();
    static QString sendingTitle();

signals:
    // A sending ended (the outcome is in the window and the store).
    void sendingFinished();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void windowDidLoad();
    QString stateOf(const TQChatMsg &msg) const;
    void sendingDone(int result, const MemberList &members, const TQChatMsg &msg);
    void forget();

    MemberList m_targetMemberList;
    std::optional<QString> m_targetDate;
    QString m_chatKey;
    QString m_selfId;
    QLineEdit *m_targetNamesTextField;
    QTextEdit *m_messageTextView;
    QLineEdit *m_inputTextField;
    QPushButton *m_sendButton;
    QPushButton *m_selectButton;
    QPushButton *m_historyButton;
    QPushButton *m_deliveryButton;
    bool m_sending = false;
    std::optional<QDateTime> m_first; // the first day shown
    QSet<qint64> m_ownRecords;        // this user's messages shown, by record
};
