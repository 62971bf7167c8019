#pragma once

#include <QString>
#include <functional>

class TQSsidInfo;

// One HTTP request to a CGI program of the device (or to the update-check
// service), sent with libcurl; blocks until the reply is complete or the
// time limit strikes. Make one instance per request.
//
// Every operation returns a result code:
//   0  transfer complete, status 200 or no status line, reply not empty;
//      the reply text (header block included) is handed back
//   1  status 200 or none and some reply arrived, but the transfer failed
//      (time limit or connection loss part-way); nothing is handed back
//   2  any other status, or nothing arrived at all (also a failed
//      connection); nothing is handed back
// Device requests carry basic authentication as "admin" with the device
// password.
class TQHttpRequest
{
public:
    enum Result { Success = 0, TransferError = 1, Failed = 2 };

    // The HTTP status of the latest answer any request got (0: none came),
    // so that a caller that only learns "failed" can tell the user why
    // (401: the device refused its password).
    static long lastStatus();

    static constexpr int deviceTimeout = 30;      // seconds
    static constexpr int versionCheckTimeout = 5; // seconds

    // sendData is a finished body (see TQFormBody); empty sends a GET.
    int sendRequest(const QString &host, const QString &requestUri, const QString &sendData,
                    int portNumber, int timeout, QString &resultValue);

    int setApMode(const QString &host, int mode, QString &resultValue);
    int getApMode(const QString &host, QString &resultValue, int timeout);
    int setMultiSSID(const QString &host, const TQSsidInfo *ssidWan, const TQSsidInfo *ssidLan,
                     const TQSsidInfo *ssidIPhone, QString &resultValue);
    int getMultiSsid(const QString &host, QString &resultValue);
    int getRssi(const QString &host, QString &resultValue);
    int getLinkupBSSID(const QString &host, QString &resultValue);
    int getDhcpTable(const QString &host, QString &resultValue);
    int getApsBSsid(const QString &host, QString &resultValue);
    int getSsidList(const QString &host, QString &resultValue);
    int connect(const QString &host, const TQSsidInfo &ssid, QString &resultValue);
    int disconnect(const QString &host, QString &resultValue);
    int setRadio(const QString &host, int _switch, QString &resultValue);
    int getRadio(const QString &host, QString &resultValue);
    int getInfomation(const QString &host, QString &resultValue);
    // The update check goes to an outside service: no credentials, 5 s.
    int getVelmoraAppLatestVersion(const QString &host, const QString &requestUri,
                                   const QString &sendData, QString &resultValue);

    // The body setMultiSSID sends (groups 1 WAN, 2 LAN, 3 mobile
    // application; absent records and empty SSIDs are left out).
    static QString multiSsidBody(const TQSsidInfo *ssidWan, const TQSsidInfo *ssidLan,
                                 const TQSsidInfo *ssidIPhone);

    // The password for the device's CGI programs: by default the one the
    // credential storage keeps (or the DEVICE_PASSWORD setting); tests and
    // embedders may put another provider in its place.
    using PasswordProvider = std::function<QString()>;
    static QString devicePassword();
    static void setDevicePasswordProvider(PasswordProvider provider); // empty: the default

private:
    int deviceRequest(const QString &host, const QString &requestUri, const QString &sendData,
                      QString &resultValue, int timeout = deviceTimeout);
    int perform(const QString &host, const QString &requestUri, const QString &sendData,
                int portNumber, int timeout, bool authenticate, QString &resultValue);
};
