#pragma once

#include "tools/device-sim/httpparser.h"
#include "tools/device-sim/simworld.h"
#include "tools/device-sim/xmlreply.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;
struct TQSimFault;
struct TQSimOutcome;

// The HTTP side of one emulated device: its CGI programs with basic
// authentication, the faults of its scenario, and the control paths under
// "/__sim/" for tests (answered to loopback peers only). Every connection
// carries one request and is closed after the reply, as the device does.
class TQSimServer : public QObject
{
    Q_OBJECT
public:
    TQSimServer(TQSimWorld &world, TQSimDevice &device, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString &error);
    quint16 port() const { return m_server.serverPort(); }
    TQSimDevice &device() { return m_device; }

    // The requests served, oldest first; with a program name only those.
    QJsonArray requests(const QString &program = {}) const;
    void clearRequests() { m_requests = {}; }

    static void setQuiet(bool quiet);
    static void log(const QString &line);

private:
    void accept();
    void serve(QTcpSocket *socket, const TQSimHttpRequest &request);
    void serveProgram(QTcpSocket *socket, const TQSimHttpRequest &request, const QString &program);
    void answer(QTcpSocket *socket, const TQSimHttpRequest &request, const QString &program,
                const TQSimFault &fault);
    static QByteArray spoiled(TQSimElement reply, const TQSimFault &fault);
    void deliver(QTcpSocket *socket, const QByteArray &body, const TQSimFault &fault);
    void record(const TQSimHttpRequest &request, const QString &peer);
    bool authorised(const TQSimHttpRequest &request) const;
    std::optional<TQSimFault> takeFault(const QString &program);
    void applyChange(const TQSimOutcome &outcome);

    TQSimWorld &m_world;
    TQSimDevice &m_device;
    QTcpServer m_server;
    QJsonArray m_requests;
};

// The reply bytes and how they are delivered.
void simWriteReply(QTcpSocket *socket, int status, const QByteArray &contentType,
                   const QByteArray &body, const QList<QByteArray> &extraHeaders = {});
QString simMaskPasswords(const QByteArray &body);
