#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;
struct TQUnreadConversation;

// The count of unread messages in the desktop's system tray, where the
// desktop has one, while messages wait: the application's icon with the count on it, a tooltip
// that says it, a click that brings the main window forward. It follows
// the chat store's unread counts as they change (no polling); without a
// tray it only keeps the count. Its menu lists the conversations that wait
// unread, latest first, and opens the one chosen.
class TQBadgeTray : public QObject
{
    Q_OBJECT

public:
    explicit TQBadgeTray(QWidget *window, bool trayAvailable = systemTrayAvailable());
    ~TQBadgeTray() override;

    static bool systemTrayAvailable();
    int count() const { return m_count; }
    // Null when the desktop has no tray.
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    void setCount(int total);
    // The tray icon's menu (kept without a tray too).
    QMenu *menu() const { return m_menu.get(); }
    void refreshMenu();

    static constexpr int MenuConversations = 10;
    // How a conversation is named in the menu: its members, then the count.
    static QString conversationText(const TQUnreadConversation &conversation);

    // The application's icon with the count drawn on it (none for 0).
    static QIcon badgeIcon(int count);
    static QString toolTip(int count);

private:
    QPointer<QWidget> m_window;
    QSystemTrayIcon *m_tray = nullptr;
    std::unique_ptr<QMenu> m_menu;
    int m_count = 0;
};
