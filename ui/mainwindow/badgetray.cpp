/*
 * Turns the chat store's unread totals into a tray badge and a menu of waiting conversations. Each
 * unreadChanged notice goes first to setCount, which redraws the icon and tooltip when the total
 * differs, and then to refreshMenu, which reads the store's list afresh. The menu exists without a
 * tray as well, so both steps run either way and only the icon work depends on m_tray.
 */
#include "ui/mainwindow/badgetray.h"

#include "core/chatmsgmanager.h"
#include "core/chatnotifier.h"
#include "core/memberinfo.h"
#include "ui/controls/images.h"
#include "ui/messages/messagewindows.h"

#include <QCoreApplication>
#include <QMenu>
#include <QFont>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>

TQBadgeTray::TQBadgeTray(QWidget *window, bool trayAvailable)
    : QObject(window), m_window(window), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("badgeTrayMenu"));
    refreshMenu();
    if (trayAvailable) {
        // The icon starts hidden, as nothing shows it here; setCount makes it visible with the
        // first total above 0.
        m_tray = new QSystemTrayIcon(badgeIcon(0), this);
        m_tray->setObjectName(QStringLiteral("badgeTray"));
        m_tray->setToolTip(toolTip(0));
        // The tray icon does not take ownership of the menu. m_menu keeps it alive, and
        // refreshMenu refills this same object so that the icon's pointer stays valid.
        m_tray->setContextMenu(m_menu.get());
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Trigger is the plain click; the context menu request also arrives here and is left
            // to Qt.
            if (reason != QSystemTrayIcon::Trigger || !m_window)
                return;
            m_window->showNormal();
            m_window->raise();
            m_window->activateWindow();
        });
    }
    // The store counts on the server's thread or the main thread; the
    // count reaches the tray on this one.
    connect(TQChatMsgManager::notifier(), &TQChatNotifier::unreadChanged, this,
            [this](const QString &, int, int total) {
                setCount(total);
                // Needed even when the total is unchanged: 2 and 1 waiting may have become 1 and
                // 2, still 3 in all.
                refreshMenu();
            });
}

TQBadgeTray::~TQBadgeTray()
{
    // Cut while m_menu still exists; QObject's own destructor would do it only after the members
    // are gone.
    disconnect(TQChatMsgManager::notifier(), nullptr, this, nullptr);
}

bool TQBadgeTray::systemTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TQBadgeTray::setCount(int total)
{
    total = qMax(0, total);
    // The count starts at 0, so a first total of 0 or below changes nothing and the icon stays
    // hidden.
    if (total == m_count)
        return;
    m_count = total;
    if (m_tray) {
        m_tray->setIcon(badgeIcon(total));
        m_tray->setToolTip(toolTip(total));
        // A badge: there while messages wait, gone once they are read.
        m_tray->setVisible(total > 0);
    }
}

QString TQBadgeTray::conversationText(const TQUnreadConversation &c)
{
    QStringList names;
    for (const auto &m : TQMessageWindows::membersOf(c.latest))
        names << (m->memberName().isEmpty() ? m->memberId() : m->memberName());
    // A menu entry takes "&" for a shortcut: a name's own stays as it is.
    const QString who = names.join(u';').replace(u'&', QStringLiteral("&&"));
    // Both values go in through one arg call, so a "%2" inside a name is not taken for the count's
    // place. Names "A&B" and "C" with 3 unread give "A&&B;C（未読 3 件）".
    return QCoreApplication::translate("TQBadgeTray", "%1（未読 %2 件）").arg(who, QString::number(c.count));
}

void TQBadgeTray::refreshMenu()
{
    // Clearing deletes the entries the menu owns, and their connections go with them.
    m_menu->clear();
    const QList<TQUnreadConversation> unread = TQChatMsgManager::unreadConversations();
    for (const TQUnreadConversation &c : unread.mid(0, MenuConversations)) {
        QAction *open = m_menu->addAction(conversationText(c));
        // The entry keeps copies of the key and members, because the list c refers to ends with
        // this call while the entry may be chosen much later.
        const QString key = c.chatKey;
        const auto members = TQMessageWindows::membersOf(c.latest);
        connect(open, &QAction::triggered, this, [key, members] { TQMessageWindows::open(members, std::nullopt, key); });
    }
    // With 13 conversations waiting, ten are listed and a disabled entry tells of the other 3.
    if (unread.size() > MenuConversations)
        m_menu->addAction(QCoreApplication::translate("TQBadgeTray", "ほかに %1 件の会話").arg(unread.size() - MenuConversations))
            ->setEnabled(false);
    if (!unread.isEmpty())
        m_menu->addSeparator();
    QAction *show = m_menu->addAction(QCoreApplication::translate("TQBadgeTray", "ヴェルモラを表示"));
    connect(show, &QAction::triggered, this, [this] {
        if (!m_window)
            return;
        m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
    });
}

QString TQBadgeTray::toolTip(int count)
{
    const QString name = QCoreApplication::translate("TQBadgeTray", "ヴェルモラ");
    if (count <= 0)
        return name;
    return QCoreApplication::translate("TQBadgeTray", "%1（未読メッセージ %2 件）").arg(name, QString::number(count));
}

QIcon TQBadgeTray::badgeIcon(int count)
{
    const QIcon app = TQImages::icon(QStringLiteral("velmora"));
    if (count <= 0)
        return app;
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap p = app.pixmap(size, size);
        // Without an application icon the badge is drawn alone on a transparent square.
        if (p.isNull()) {
            p = QPixmap(size, size);
            p.fill(Qt::transparent);
        }
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
        QFont font = painter.font();
        font.setBold(true);
        // Three characters ("99+") take a smaller font than one or two. At size 64 that is 64 * 5
        // / 14 = 22 pixels; at size 16 a single digit gives 6, raised to the minimum of 7.
        font.setPixelSize(qMax(7, size * (text.size() > 2 ? 5 : 6) / 14));
        painter.setFont(font);
        // The circle takes five eighths of the side, in the top right corner: at size 64 it is 40
        // wide and starts at x = 24.
        const int d = size * 5 / 8;
        const QRect badge(size - d, 0, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd9, 0x3b, 0x30));
        painter.drawEllipse(badge);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(p);
    }
    return icon;
}
