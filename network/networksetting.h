#pragma once

#include "core/kinds.h"

#include <QList>
#include <QString>
#include <memory>

class TQSsidInfo;

// What the network setting dialogs decide, without their windows: the list
// of other networks in reach, the checks their OK buttons make and the
// layout of the target selection. The windows show what these answer.
class TQNetworkSetting
{
public:
    using SsidList = QList<std::shared_ptr<TQSsidInfo>>;

    // The networks of a scan that another device runs: the prefix of this
    // role ("W_" for the server software, which joins with its device, "L_"
    // for the client software, which joins with this computer), never the
    // easy network's own SSID of that prefix; in the scan's order.
    static SsidList filterOtherNetworks(const SsidList &scan, bool serverSoft);

    // The list's refresh button: in the server software with the device in
    // access-point mode and its radio off, the device is put into client
    // mode first; then the device (server) or this computer (client) scans.
    // Blocks for the device's requests. Empty when the scan failed.
    static SsidList refreshOtherNetwork(bool serverSoft);

    // The OK checks; each answers the message of its information alert
    // ("接続設定"), or the empty text when the dialog may close.
    // Own network and first start: the name and pass phrase as typed.
    static QString checkNetwork(const QString &name, const QString &password);
    // Network property: the pass phrase of the field shown.
    static QString checkPassword(const QString &password);
    // Target selection: another network needs a row of the list.
    static QString checkTarget(TQConnectionMode connectionMode, bool networkSelected);
    // Shows the message in the information alert; true when there was one.
    static bool refuse(const QString &message);

    // The target selection window's height in points for the role and mode.
    static int targetSelectionHeight(bool serverSoft, TQConnectionMode connectionMode);
    // The images of a choice button (its mode) with `current` chosen.
    struct ButtonImages
    {
        QString normal, hover, pressed;
    };
    static ButtonImages choiceImages(TQConnectionMode buttonMode, TQConnectionMode current);

    static QString emptyNameMessage();
    static QString passwordMessage();
    static QString noTargetMessage();
};
