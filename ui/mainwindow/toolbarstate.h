#pragma once

#include "core/kinds.h"

#include <QString>

// What the toolbar shows for a state: which buttons may be pressed and
// which images the connection status button takes (normal, under the
// mouse). While a change of network runs every button is disabled and the
// images stay as they are.
struct TQToolBarState
{
    bool memberList = false;
    bool dataMultiSend = false;
    bool chatMessage = false;
    bool changeTabView = false;
    bool publishBoxSelect = false;
    bool refreshAll = false;
    bool changeImages = false;
    QString normalImage;
    QString hoverImage;

    // connectionMode: the own network is the one this device runs as an
    // access point; another network also stands for the own one reached
    // as a client.
    static TQToolBarState compute(bool connecting, TQConnectionMode connectionMode, int paneCount, TQSoftType softType, int softMode);
    // The status button's title before fitting: three ideographic spaces
    // and the mode text.
    static QString statusTitle(const QString &modeText);
};
