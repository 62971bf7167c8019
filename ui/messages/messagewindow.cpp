/*
 * Shows one conversation and sends what is typed into it or, while its chat key is empty, serves
 * as the starting window that leads to one. Construction ends in windowDidLoad(), which settles
 * the key, registers the window with the chat store and fills the text. Later arrivals come in
 * singly through onMessage(), while a finished sending or a ledger change redraws everything
 * through reloadMessages(). A sending goes from sendMessage() to a task and back to sendingDone(),
 * and m_sending holds off a second one and the closing in between. forget() takes back the
 * registration.
 */
#include "ui/messages/messagewindow.h"

#include "core/tasks.h"

#include "core/chatmsgmanager.h"
#include "core/exception.h"
#include "core/alert.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "core/memberinfo.h"
#include "core/misc.h"
#include "core/usersetting.h"
#include "members/chatsender.h"
#include "members/deliveryledger.h"
#include "ui/messages/deliverywindow.h"
#include "ui/controls/images.h"
#include "ui/controls/modaldialog.h"
#include "ui/controls/textformatter.h"
#include "ui/messages/chatformat.h"
#include "ui/messages/historywindow.h"
#include "ui/messages/memberselectionwindow.h"
#include "ui/messages/messagewindows.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// How long the starting window stays after it opened a conversation.
constexpr int StartingWindowCloseMs = 500;
} // namespace

QString TQVelmoraMessageWindowController::title()
{
    return tr("ヴェルモラ メッセージ");
}

QString TQVelmoraMessageWindowController::sendingTitle()
{
    return tr("ヴェルモラ メッセージ送信中．．．");
}

TQVelmoraMessageWindowController::TQVelmoraMessageWindowController(const MemberList &members,
                                                                   const std::optional<QString> &targetDate,
                                                                   const QString &chatKey, QWidget *parent)
    : QWidget(parent, Qt::Window), m_targetMemberList(members), m_targetDate(targetDate), m_chatKey(chatKey)
{
    setObjectName(QStringLiteral("VelmoraMessageWindow"));
    setWindowTitle(title());
    setWindowIcon(TQImages::icon(QStringLiteral("tb_message")));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *to = new QLabel(tr("宛先："));
    top->addWidget(to);
    m_targetNamesTextField = new QLineEdit;
    m_targetNamesTextField->setObjectName(QStringLiteral("targetNamesTextField"));
    m_targetNamesTextField->setReadOnly(true);
    m_targetNamesTextField->setPlaceholderText(tr("宛先を選択してください"));
    top->addWidget(m_targetNamesTextField, 1);
    m_selectButton = new QPushButton(TQImages::icon(QStringLiteral("msg_select_member")), tr("宛先選択..."));
    m_selectButton->setObjectName(QStringLiteral("selectMessageTargetButton"));
    connect(m_selectButton, &QPushButton::clicked, this, &TQVelmoraMessageWindowController::selectMessageTarget);
    top->addWidget(m_selectButton);
    m_historyButton = new QPushButton(TQImages::icon(QStringLiteral("msg_history")), tr("履歴..."));
    m_historyButton->setObjectName(QStringLiteral("showMessageHistoryButton"));
    connect(m_historyButton, &QPushButton::clicked, this, &TQVelmoraMessageWindowController::showMessageHistory);
    top->addWidget(m_historyButton);
    m_deliveryButton = new QPushButton(tr("配信状況..."));
    m_deliveryButton->setObjectName(QStringLiteral("showDeliveriesButton"));
    connect(m_deliveryButton, &QPushButton::clicked, this, [] { TQDeliveryWindow::showShared(); });
    top->addWidget(m_deliveryButton);
    layout->addLayout(top);

    m_messageTextView = new QTextEdit;
    m_messageTextView->setObjectName(QStringLiteral("messageTextView"));
    m_messageTextView->setReadOnly(true);
    m_messageTextView->setAcceptRichText(false);
    m_messageTextView->setMinimumSize(420, 260);
    layout->addWidget(m_messageTextView, 1);

    auto *bottom = new QHBoxLayout;
    m_inputTextField = new QLineEdit;
    m_inputTextField->setObjectName(QStringLiteral("inputTextField"));
    m_inputTextField->setValidator(new TQVelmoraMessageFormatter(m_inputTextField));
    // Return in the field arrives here even while the button is disabled or the field is
    // read-only, so sendMessage() checks for itself whether it may send.
    connect(m_inputTextField, &QLineEdit::returnPressed, this, &TQVelmoraMessageWindowController::sendMessage);
    bottom->addWidget(m_inputTextField, 1);
    m_sendButton = new QPushButton(tr("送信"));
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    // Stays disabled in a starting window; windowDidLoad() enables it only when there are members.
    m_sendButton->setEnabled(false);
    connect(m_sendButton, &QPushButton::clicked, this, &TQVelmoraMessageWindowController::sendMessage);
    bottom->addWidget(m_sendButton);
    layout->addLayout(bottom);
    resize(480, 420);

    windowDidLoad();
}

TQVelmoraMessageWindowController::~TQVelmoraMessageWindowController()
{
    // A sending still running goes on (the message is kept in the store
    // whoever waits); its result comes to a window that is gone and is
    // dropped.
    forget();
}

// Decides which kind of window this is. Without members the key is emptied, even one passed in,
// since isStartingWindow() goes by the key alone; nothing is then registered or loaded.
void TQVelmoraMessageWindowController::windowDidLoad()
{
    m_selfId = TQUserSetting::userId().value_or(QString());
    if (m_targetMemberList.isEmpty()) {
        m_chatKey.clear();
        return;
    }
    // The key is made from this user's id and those of all the members, but only when the caller
    // gave none; a given key is kept as it is.
    QStringList ids{m_selfId};
    QStringList names;
    for (const auto &m : std::as_const(m_targetMemberList)) {
        ids << m->memberId();
        names << m->memberName();
    }
    if (m_chatKey.isEmpty())
        m_chatKey = TQChatMsgManager::makeChatKey(ids);
    TQChatMsgManager::startChatNotification(this, m_chatKey);
    m_targetNamesTextField->setText(names.join(u';'));
    m_targetNamesTextField->setCursorPosition(0);
    m_selectButton->setVisible(true);

    // Text that is not a number, or is too large for 64 bits, leaves m_first unset, just as if no
    // date had been given.
    if (m_targetDate) {
        bool ok = false;
        const quint64 t = m_targetDate->toULongLong(&ok);
        if (ok)
            m_first = TQMisc::fromWinFileTime(t);
    }
    reloadMessages();
    // A change of how far one of the shown messages got redraws the
    // conversation with the new states.
    connect(TQDeliveryLedger::notifier(), &TQDeliveryNotifier::deliveriesChanged, this,
            [this](qint64, qint64 chatMsgId) {
                // The notifier reports changes for every conversation, so those of messages not
                // shown here are passed over. The set is rebuilt by each reload.
                if (m_ownRecords.contains(chatMsgId))
                    reloadMessages();
            });
    m_sendButton->setEnabled(true);
}

// Only this user's own messages that have a record get a state; for the others the answer is
// empty. A ledger that cannot be read costs the state alone: the error is logged and the message
// is still shown.
QString TQVelmoraMessageWindowController::stateOf(const TQChatMsg &msg) const
{
    if (msg.recordId == 0 || msg.fromPersonId != m_selfId)
        return {};
    try {
        return TQDeliveryLedger::summary(TQDeliveryLedger::deliveriesOfChatMsg(msg.recordId));
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("message window: %1").arg(e.reason()));
        return {};
    }
}

// Rebuilds the text and m_ownRecords together, so that the set matches what the reload put on
// show. An error ends the filling and is logged, not passed on to the caller. A starting window
// has no conversation to read and is left untouched.
void TQVelmoraMessageWindowController::reloadMessages()
{
    if (m_chatKey.isEmpty())
        return;
    m_messageTextView->clear();
    m_ownRecords.clear();
    try {
        for (const TQChatMsg &msg : TQChatMsgManager::findConversation(m_chatKey, m_first, QDateTime::currentDateTime())) {
            if (msg.recordId != 0 && msg.fromPersonId == m_selfId)
                m_ownRecords.insert(msg.recordId);
            TQChatFormat::append(m_messageTextView, msg, m_selfId, stateOf(msg));
        }
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("message window: %1").arg(e.reason()));
    }
}

void TQVelmoraMessageWindowController::showWindow()
{
    // Only the minimised bit is taken out, so a window that was maximised before comes back
    // maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    QWidget::raise();
    activateWindow();
}

void TQVelmoraMessageWindowController::onMessage(const TQChatMsg &msg)
{
    displayMessage(msg);
}

void TQVelmoraMessageWindowController::displayMessage(const TQChatMsg &msg)
{
    // Arrivals come here through the chat store on the main thread; a call
    // from elsewhere is carried there and waited for.
    if (!TQMainThread::isMainThread()) {
        TQMainThread::run([this, msg] { displayMessage(msg); });
        return;
    }
    // No delivery state is passed for a single arrival; states come in with reloadMessages().
    TQChatFormat::append(m_messageTextView, msg, m_selfId);
}

void TQVelmoraMessageWindowController::sendMessage()
{
    // Covers the ways in that the disabled button does not stop: Return in the input field and
    // direct calls.
    if (m_sending || isStartingWindow() || !m_sendButton->isEnabled())
        return;
    m_sending = true;
    setWindowTitle(sendingTitle());
    m_sendButton->setEnabled(false);
    m_inputTextField->setReadOnly(true);
    // Text and members are copied before the task starts. The work captures these copies and not
    // the window, so it neither touches widgets nor depends on the window still being there.
    const QString text = m_inputTextField->text();
    const MemberList members = m_targetMemberList;
    TQTasks::run(
        this,
        [members, text] {
            // Declared outside the try so that an outcome is returned even after an exception.
            // sendingDone() then still runs and unlocks the window.
            TQChatSender::Outcome outcome;
            try {
                outcome = TQChatSender::send(members, text);
            } catch (const TQException &e) {
                TQLog::error(QStringLiteral("message not kept: %1").arg(e.reason()));
                TQAlert::error(QStringLiteral("エラー"), e.reasonText(), QStringLiteral("OK"));
            }
            return outcome;
        },
        [this](const TQChatSender::Outcome &outcome) {
            // The result travels as an int and is cast back in sendingDone(), which keeps the
            // sender's enum out of this class's header.
            sendingDone(int(outcome.result), outcome.members, outcome.message);
        });
}

// Ends what sendMessage() began, whatever the outcome. An empty member list in the outcome leaves
// the present recipients in place.
void TQVelmoraMessageWindowController::sendingDone(int result, const MemberList &members, const TQChatMsg &msg)
{
    using R = TQChatSender::Result;
    if (!members.isEmpty())
        m_targetMemberList = members;
    // Only a sent or queued message empties the input; after any other result the text stays for
    // another try. The reload also enters the new record in m_ownRecords, so that later ledger
    // changes redraw it.
    if (R(result) == R::Sent || R(result) == R::Queued) {
        // Kept in the store whoever got it: shown with how far it got.
        reloadMessages();
        m_inputTextField->clear();
    }
    // The lock is lifted before the signal goes out, so a slot on sendingFinished() may close the
    // window or send again without being refused.
    m_sending = false;
    m_inputTextField->setReadOnly(false);
    m_sendButton->setEnabled(true);
    setWindowTitle(title());
    emit sendingFinished();
}

void TQVelmoraMessageWindowController::selectMessageTarget()
{
    TQSendMemberSelectionWindowController dialog(this);
    // OK with nothing marked counts as a cancel.
    if (dialog.runModal() == TQWindowAnswer::Ok && !dialog.selectedMemberList().isEmpty())
        onSelectMember(dialog.selectedMemberList());
}

// The choice does not change this window's recipients: it opens the conversation of the chosen
// members. A conversation window stays open beside it, while a starting window has done its work
// and closes after the short delay. The timer is bound to this window and lapses if it is
// destroyed first.
void TQVelmoraMessageWindowController::onSelectMember(const MemberList &members)
{
    if (members.isEmpty())
        return;
    TQMessageWindows::open(members);
    if (isStartingWindow())
        QTimer::singleShot(StartingWindowCloseMs, this, &QWidget::close);
}

void TQVelmoraMessageWindowController::showMessageHistory()
{
    TQMessageHistoryWindowController dialog(this);
    // The history dialog has opened the chosen conversation itself by the time it answers Ok, so
    // only a starting window has anything left to do.
    if (dialog.runModal() == TQWindowAnswer::Ok && isStartingWindow())
        close();
}

void TQVelmoraMessageWindowController::onActivate()
{
    // Activation events come both when the window gains and when it loses the focus; this test
    // lets only the gain through. A starting window has no key to report.
    if (isActiveWindow() && !isStartingWindow())
        TQChatMsgManager::chatWindowActivateNotification(this, m_chatKey);
}

void TQVelmoraMessageWindowController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Back from the dock while it is the active window counts as becoming
    // the main window: the user sees the messages again.
    if (event->type() == QEvent::ActivationChange
        || (event->type() == QEvent::WindowStateChange && !isMinimized()))
        onActivate();
}

void TQVelmoraMessageWindowController::closeEvent(QCloseEvent *event)
{
    if (m_sending) {
        event->ignore(); // the members are being waited for
        return;
    }
    forget();
    QWidget::closeEvent(event);
}

// Runs on closing and again on destruction. The comparison makes sure that only this window's own
// registration is ended: if another window has since registered under the same key, the destructor
// of the closed one leaves it alone.
void TQVelmoraMessageWindowController::forget()
{
    if (!m_chatKey.isEmpty() && TQChatMsgManager::findWindorController(m_chatKey) == this)
        TQChatMsgManager::endChatNotification(this, m_chatKey);
}
