#pragma once

#include <QString>

// The fixed names of the device's easy-connection network.
class TQConstants
{
public:
    static QString easyNetworkSsid() { return QStringLiteral("Velmora_easy_network"); }
    static QString easyNetworkSsidW() { return QStringLiteral("W_Velmora_easy_network"); }
    static QString easyNetworkSsidL() { return QStringLiteral("L_Velmora_easy_network"); }
    static QString easyNetworkSsidI() { return QStringLiteral("V.App_Velmora_easy_network"); }
};
