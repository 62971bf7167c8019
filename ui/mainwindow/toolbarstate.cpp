#include "ui/mainwindow/toolbarstate.h"

#include "core/globaldata.h"

TQToolBarState TQToolBarState::compute(bool connecting, TQConnectionMode m, int paneCount, TQSoftType softType, int softMode)
{
    TQToolBarState s;
    if (connecting)
        return s;
    const bool client = softType != TQSoftType::Server;
    s.changeImages = true;
    s.publishBoxSelect = true;
    s.refreshAll = true;
    if (m == TQConnectionMode::Offline) {
        if (client)
            s.publishBoxSelect = s.refreshAll = false;
        s.normalImage = QStringLiteral("offline_normal");
        s.hoverImage = QStringLiteral("offline_mouse_over");
        return s;
    }
    s.memberList = s.dataMultiSend = s.chatMessage = true;
    s.changeTabView = paneCount > 1;
    if (client)
        s.dataMultiSend = s.publishBoxSelect = s.refreshAll = false;
    switch (m) {
    case TQConnectionMode::EasyConnection:
        s.normalImage = softMode == TQDeviceMode::Client ? QStringLiteral("easy_child_normal") : QStringLiteral("easy_parent_normal");
        s.hoverImage = softMode == TQDeviceMode::Client ? QStringLiteral("easy_child_on") : QStringLiteral("easy_parent_on");
        break;
    case TQConnectionMode::OwnNetwork:
        s.normalImage = QStringLiteral("mynet_parent_normal");
        s.hoverImage = QStringLiteral("mynet_parent_on");
        break;
    default:
        s.normalImage = QStringLiteral("mynet_child_normal");
        s.hoverImage = QStringLiteral("mynet_child_on");
        break;
    }
    return s;
}

QString TQToolBarState::statusTitle(const QString &modeText)
{
    return QString(3, QChar(0x3000)) + modeText;
}
