/*
 * Picks the connection button's normal and hover image names from the connection mode, and for an
 * easy connection also from the device's mode.
 */
#include "ui/mainwindow/toolbarstate.h"

#include "core/globaldata.h"

TQToolBarState TQToolBarState::compute(bool connecting, TQConnectionMode m, int softMode)
{
    TQToolBarState s;
    // The names stay empty here, so a caller must look at changeImages before it uses them.
    if (connecting)
        return s;
    s.changeImages = true;
    const bool child = softMode == TQDeviceMode::Client;
    switch (m) {
    case TQConnectionMode::Offline:
        s.normalImage = QStringLiteral("offline_normal");
        s.hoverImage = QStringLiteral("offline_mouse_over");
        break;
    case TQConnectionMode::EasyConnection:
        s.normalImage = child ? QStringLiteral("easy_child_normal") : QStringLiteral("easy_parent_normal");
        s.hoverImage = child ? QStringLiteral("easy_child_on") : QStringLiteral("easy_parent_on");
        break;
    case TQConnectionMode::OwnNetwork:
        s.normalImage = QStringLiteral("mynet_parent_normal");
        s.hoverImage = QStringLiteral("mynet_parent_on");
        break;
    // Each mode not named above, whatever it is, takes the client images of the own network.
    default:
        s.normalImage = QStringLiteral("mynet_child_normal");
        s.hoverImage = QStringLiteral("mynet_child_on");
        break;
    }
    return s;
}
