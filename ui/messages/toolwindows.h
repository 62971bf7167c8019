#pragma once

#include <QObject>
#include <memory>

class TQAboutNetworkWindowController;
class TQMulticastWindowController;
class TQVelmoraMessageWindowController;

// The windows the tool and application menus open and keep for the run:
// the starting message window, the multicast window and the
// about-network window, each made on first use and shown again later.
class TQToolWindows : public QObject
{
    Q_OBJECT

public:
    explicit TQToolWindows(QObject *parent = nullptr);
    ~TQToolWindows() override;

    // The starting message window, shown.
    void messageOn();
    // The starting window and every conversation window closed.
    void messageOff();
    // Whether the messages are on: the starting window shown or any
    // conversation open (the check mark of the tool menu).
    bool messagesShown() const;
    void dataMulticast();
    void aboutNetwork();

    TQVelmoraMessageWindowController *startingWindow() const { return m_startingWindow.get(); }
    TQMulticastWindowController *multicastWindow() const { return m_multicastWindow.get(); }
    TQAboutNetworkWindowController *aboutNetworkWindow() const { return m_aboutNetworkWindow.get(); }

private:
    std::unique_ptr<TQVelmoraMessageWindowController> m_startingWindow;
    std::unique_ptr<TQMulticastWindowController> m_multicastWindow;
    std::unique_ptr<TQAboutNetworkWindowController> m_aboutNetworkWindow;
};
