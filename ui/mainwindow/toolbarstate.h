#pragma once

#include "core/kinds.h"

#include <QString>

// What the toolbar's connection status button shows for a state: the
// images it takes (normal, under the mouse). While a change of network
// runs the images stay as they are. The other buttons are the menus'
// actions, enabled by the menus' rules (menuvalidation.h).
struct TQToolBarState
{
    bool changeImages = false;
    QString normalImage;
    QString hoverImage;

    // connectionMode: the own network is the one this device runs as an
    // access point; another network also stands for the own one reached
    // as a client. softMode: the device's mode (TQDeviceMode).
    static TQToolBarState compute(bool connecting, TQConnectionMode connectionMode, int softMode);
};
