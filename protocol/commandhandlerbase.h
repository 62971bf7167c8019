#pragma once

#include "protocol/packet.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>

// How far makeFullPath follows symbolic links when it checks that a path
// stays inside the folder a peer may reach.
enum class TQPathCheck {
    Lexical,       // components only (".." refused)
    ResolveParent, // also the folder holding the last component (for handlers
                   // that work on a link itself: delete, rename, link info)
    ResolveAll,    // also the last component (anything that opens or lists it)
};

// Base of the serving side's command handlers. A handler lives for one
// connection: made from its first packet, it receives every later packet of
// that connection and is destroyed when the connection closes.
class TQCommandHandlerBase
{
public:
    explicit TQCommandHandlerBase(const QString &fromIP);
    virtual ~TQCommandHandlerBase();
    TQCommandHandlerBase(const TQCommandHandlerBase &) = delete;
    TQCommandHandlerBase &operator=(const TQCommandHandlerBase &) = delete;

    // Handles one whole packet; returns the reply to send, or an empty array
    // when nothing is to be sent (after a finish packet, or for an unknown
    // phase), which ends the connection.
    virtual QByteArray exec(const QByteArray &data);
    // The same, answering with the reply packet itself (its payload stays
    // with the handler until the next packet), or null for no reply.
    const TQPacket *handle(const QByteArray &data);

    virtual void execSub1(const QByteArray &data);
    virtual void execSub2() {} // phase 1
    virtual void execSub3() {} // phase 2
    virtual void execSub4() {} // phase 3 (finish; never answered)

    virtual void makeResponseError(quint8 code);

    // The local full path of a wire path, or nothing when the request may not
    // reach it; every handler answers a refused path with error 3 (see
    // fullPathOrError). Refused: a ".." component; outside the drive path or
    // (with an empty drive path, for other computers) outside the receive-only
    // folder, judged after following links as far as `check` says.
    virtual std::optional<QString> makeFullPath(const QString &wirePath,
                                                TQPathCheck check = TQPathCheck::ResolveAll);
    virtual QString convertSeparator(const QString &wirePath);
    virtual QString removeZuvoDriveFromPathReturnEmpty(const QString &path);
    virtual QString removeZuvoDriveFromPathReturnSelf(const QString &path);
    // True when the request comes from this computer's own user: the server
    // sets it for each connection (setFromSelf); a handler made without it
    // judges by the address alone.
    virtual bool isCommandFromSelf() const;
    void setFromSelf(bool fromSelf) { m_fromSelf = fromSelf; }
    virtual quint8 commandType() const { return m_uCommandType; }
    virtual QString fromIP() const { return m_fromIP; }

    quint8 lastErrorCode() const { return errorCode; }

protected:
    // makeFullPath that answers a refusal with error 3 itself.
    std::optional<QString> fullPathOrError(const QString &wirePath,
                                           TQPathCheck check = TQPathCheck::ResolveAll);
    // Whether a full local path that a handler made itself (a free name, the
    // folder an alias goes into) lies in the drive path (the drive itself
    // included; its resolved form too), or anywhere when there is no drive
    // path. Paths made from the top of the drive
    // (its free name, its parent) lie beside it, out of every peer's reach,
    // this computer's requests included.
    static bool liesInDrive(const QString &path);
    // The folder this request is confined to: none without a limit (this
    // computer asking its own software without a drive), an empty path when
    // nothing may be reached.
    std::optional<QString> confinementRoot() const;

    TQPacket m_RequestPacket;
    TQPacket m_ResponsePacket;
    QByteArray m_pResponseData;
    quint8 m_uCommandType = 0;
    quint8 errorCode = 0; // also the payload byte of an error reply
    quint8 m_uLockType = 0;
    QString m_sFilePath;
    quint64 m_uSize = 0;
    quint64 m_hFile = 0;
    quint64 m_uPos = 0;
    QByteArray m_pFileData;
    quint64 m_uBegin = 0;
    std::unique_ptr<QFile> m_hWriteHandle;
    quint64 m_uCurPos = 0;
    quint64 m_uCurLen = 0;

private:
    QString m_fromIP;
    bool m_fromSelf = false;
};
