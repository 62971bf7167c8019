#pragma once

#include <QToolBar>

class QToolButton;
class TQHoverButton;
struct TQToolBarState;

// The main window's toolbar: a button for each of some commands' actions
// (the actions the menus show too) and, at the right, the connection
// status button, which takes the images and the title of the network in
// use.
class TQMainToolBar : public QToolBar
{
    Q_OBJECT
public:
    TQMainToolBar(const QString &title, QWidget *parent);

    // A button for the action, under the objectName given; the action
    // takes the image and the short text (the menus keep their own text).
    void addCommand(QAction *action, const QString &objectName, const QString &image, const QString &text);
    // The connection status button, after the commands.
    void addConnectButton();
    QToolButton *button(const QString &objectName) const;
    TQHoverButton *connectButton() const { return m_connect; }
    // The images of the state and the title of the network in use, when
    // the state changes them.
    void showConnection(const TQToolBarState &state);
    void setConnectCaption(const QString &title, const QString &toolTip);

signals:
    void connectButtonClicked();

private:
    TQHoverButton *m_connect = nullptr;
};
