/*
 * Backs the menu entries that show or close the message, multicast and network notice windows.
 * Each window is created on first request and then held here, so closing it hides it and the next
 * request shows the same object. Conversation windows are not held here; they are reached through
 * the chat store and TQMessageWindows.
 */
#include "ui/messages/toolwindows.h"

#include "core/chatmsgmanager.h"
#include "ui/messages/messagewindow.h"
#include "ui/messages/messagewindows.h"
#include "ui/multicast/multicastwindow.h"
#include "ui/network/aboutnetworkwindow.h"

TQToolWindows::TQToolWindows(QObject *parent) : QObject(parent) {}

// Defined here, where the window types are complete, as unique_ptr needs to delete them.
TQToolWindows::~TQToolWindows() = default;

void TQToolWindows::messageOn()
{
    if (!m_startingWindow)
        m_startingWindow = std::make_unique<TQVelmoraMessageWindowController>();
    m_startingWindow->showWindow();
}

void TQToolWindows::messageOff()
{
    if (m_startingWindow)
        m_startingWindow->close();
    TQMessageWindows::closeAll();
}

bool TQToolWindows::messagesShown() const
{
    return (m_startingWindow && m_startingWindow->isVisible()) || !TQChatMsgManager::openedWindow().isEmpty();
}

void TQToolWindows::dataMulticast()
{
    if (!m_multicastWindow)
        m_multicastWindow = std::make_unique<TQMulticastWindowController>();
    m_multicastWindow->show();
    m_multicastWindow->raise();
    m_multicastWindow->activateWindow();
}

void TQToolWindows::aboutNetwork()
{
    if (!m_aboutNetworkWindow)
        m_aboutNetworkWindow = std::make_unique<TQAboutNetworkWindowController>();
    m_aboutNetworkWindow->showWindow();
}
