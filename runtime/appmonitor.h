#pragma once

#include "core/clientinfo.h"
#include "core/kinds.h"

#include <QMutex>
#include <atomic>

class TQApp;
class TQConnectCutOffControllerWindowController;

// The checks of the monitor thread: is the right number of devices still
// attached, does the member behind each remote pane still answer, and, in
// the server role on the easy-connection network, is the device still
// linked to the access point (with the recovery when it is not).
class TQAppMonitor
{
public:
    explicit TQAppMonitor(TQApp *appCore);

    void deviceMonitor();
    void memberMonitor();
    void accessPointMonitor();

    bool writeDataToAP(TQClientInfo &info);
    void waitRecoverNetwork(bool &cancelled);
    void rebuildNetwork(bool &cancelled);
    void disconnectNetwork(bool &cancelled);
    bool clientConnectToAP(TQConnectCutOffControllerWindowController &window);
    bool changeModeToAP(TQConnectCutOffControllerWindowController &window);
    bool changeModeToClient(TQConnectCutOffControllerWindowController &window);
    bool setGlobalDataAndServer();

    TQClientInfo beforeClientInfo() const;
    int beforeMemberIndex() const { return m_beforeMemberIndex; }

    // The message of the device check for a role and a device count; empty
    // when all is as it should be.
    static QString deviceMessage(TQSoftType softType, int deviceCount);
    // The pane the member check looks at after the one it checked last.
    static int nextMemberIndex(int before, int paneCount);

private:
    bool paused() const;
    void setBeforeClientInfo(const TQClientInfo &info);

    TQApp *m_appCore;
    mutable QMutex m_lock;
    TQClientInfo m_beforeClientInfo;
    int m_beforeMemberIndex = -1;
    std::atomic<bool> m_serviceLost{false};
};
