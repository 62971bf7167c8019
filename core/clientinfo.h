#pragma once

#include <QString>
#include <QtGlobal>

// One mode-change slot as the mode-change-time command carries it. Times
// are whole seconds of Windows file time; only their differences matter,
// so the two computers' clocks need not agree.
struct TQClientInfo
{
    QString ip;            // the registering computer's listenIp
    qint64 apTime = 0;     // the slot on the access point's clock
    qint64 clientTime = 0; // the same moment on the registering computer's clock; 0: no slot
};
