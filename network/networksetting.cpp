#include "network/networksetting.h"

#include "core/alert.h"
#include "core/constants.h"
#include "core/globaldata.h"
#include "device/netapi.h"
#include "device/ssidinfo.h"
#include "device/wifi/wlanapi.h"
#include "network/maintoolcontroller.h"

TQNetworkSetting::SsidList TQNetworkSetting::filterOtherNetworks(const SsidList &scan, bool serverSoft)
{
    const QString prefix = serverSoft ? QStringLiteral("W_") : QStringLiteral("L_");
    const QString easy = serverSoft ? TQConstants::easyNetworkSsidW() : TQConstants::easyNetworkSsidL();
    SsidList out;
    for (const auto &s : scan) {
        // Null records are dropped before their name is read; a name under two characters cannot
        // hold the prefix.
        if (!s || s->ssid.size() < 2)
            continue;
        if (s->ssid.startsWith(prefix) && s->ssid != easy)
            out << s;
    }
    return out;
}

TQNetworkSetting::SsidList TQNetworkSetting::refreshOtherNetwork(bool serverSoft)
{
    TQGlobalData *global = TQGlobalData::sharedManager();
    TQNetApi api;
    SsidList scan;
    if (serverSoft) {
        // A failed query or mode change is passed over: the scan tells.
        int radio = 1;
        if (global->softMode() == TQDeviceMode::AccessPoint && api.getRadioStatus(global->gatewayIp(), radio) && radio == 0
            && api.setVelmoraMode(global->gatewayIp(), TQDeviceMode::Client)) {
            global->setSoftMode(TQDeviceMode::Client);
            TQMainWindowToolController().waitCanConnectToZuvoMachine();
        }
        if (!api.getSsidList(global->gatewayIp(), scan))
            return {};
    } else if (!TQWlanApi::getSsidList(scan)) {
        return {};
    }
    return filterOtherNetworks(scan, serverSoft);
}

QString TQNetworkSetting::emptyNameMessage() { return QT_TRANSLATE_NOOP("core", "ネットワーク名を空白にすることはできません。"); }

QString TQNetworkSetting::passwordMessage()
{
    return QT_TRANSLATE_NOOP("core", "パスワードには8桁〜63桁までの半角英数字(a-z,A-Z,0-9)と記号\"-\"、または64桁の半角英数字(a-f,A-F,0-9)を入力してください。");
}

QString TQNetworkSetting::noTargetMessage() { return QT_TRANSLATE_NOOP("core", "接続先を選択してください。"); }

QString TQNetworkSetting::checkNetwork(const QString &name, const QString &password)
{
    if (name.trimmed().isEmpty())
        return emptyNameMessage();
    // Surrounding blanks do not count: a blank followed by "abcdefg" is 8 characters but trims to
    // 7 and is refused.
    if (password.trimmed().size() < 8)
        return passwordMessage();
    return {};
}

QString TQNetworkSetting::checkPassword(const QString &password)
{
    return password.size() < 8 ? passwordMessage() : QString();
}

QString TQNetworkSetting::checkTarget(TQConnectionMode connectionMode, bool networkSelected)
{
    return connectionMode == TQConnectionMode::OtherNetwork && !networkSelected ? noTargetMessage() : QString();
}

bool TQNetworkSetting::refuse(const QString &message)
{
    if (message.isEmpty())
        return false;
    TQAlert::information(QT_TRANSLATE_NOOP("core", "接続設定"), message, QStringLiteral("OK"));
    return true;
}

int TQNetworkSetting::targetSelectionHeight(bool serverSoft, TQConnectionMode connectionMode)
{
    // Own network has a height of its own only here; in the client software it shares 290 with the
    // remaining modes.
    if (serverSoft)
        return connectionMode == TQConnectionMode::OwnNetwork     ? 514
               : connectionMode == TQConnectionMode::OtherNetwork ? 584
                                                                  : 456;
    return connectionMode == TQConnectionMode::OtherNetwork ? 424 : 290;
}

TQNetworkSetting::ButtonImages TQNetworkSetting::choiceImages(TQConnectionMode buttonMode, TQConnectionMode current)
{
    QString base;
    switch (buttonMode) {
    case TQConnectionMode::EasyConnection: base = QStringLiteral("connect_easy_network"); break;
    case TQConnectionMode::OwnNetwork: base = QStringLiteral("connect_self_network"); break;
    case TQConnectionMode::OtherNetwork: base = QStringLiteral("connect_other_network"); break;
    default: base = QStringLiteral("connect_offline"); break;
    }
    const QString pressed = base + QStringLiteral("_mousedown");
    // The chosen button has the same image for normal and hover, so pointing at it changes
    // nothing.
    if (buttonMode == current)
        return {base + QStringLiteral("_selected"), base + QStringLiteral("_selected"), pressed};
    return {base + QStringLiteral("_not_selected"), base + QStringLiteral("_mouseover"), pressed};
}
