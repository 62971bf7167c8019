#include "ui/mainwindow/badgetray.h"

#include "core/chatmsgmanager.h"
#include "core/chatnotifier.h"
#include "ui/controls/images.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>

TQBadgeTray::TQBadgeTray(QWidget *window, bool trayAvailable) : QObject(window), m_window(window)
{
    if (trayAvailable) {
        m_tray = new QSystemTrayIcon(badgeIcon(0), this);
        m_tray->setObjectName(QStringLiteral("badgeTray"));
        m_tray->setToolTip(toolTip(0));
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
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
            [this](const QString &, int, int total) { setCount(total); });
}

TQBadgeTray::~TQBadgeTray()
{
    disconnect(TQChatMsgManager::notifier(), nullptr, this, nullptr);
}

bool TQBadgeTray::systemTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TQBadgeTray::setCount(int total)
{
    total = qMax(0, total);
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
        if (p.isNull()) {
            p = QPixmap(size, size);
            p.fill(Qt::transparent);
        }
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(qMax(7, size * (text.size() > 2 ? 5 : 6) / 14));
        painter.setFont(font);
        const int d = size * 5 / 8;
        const QRect badge(size - d, 0, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd9, 0x3b, 0x30));
        painter.drawEllipse(badge);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
        painter.end();
        icon.addPixmap(p);
    }
    return icon;
}
