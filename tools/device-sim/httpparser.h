#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// One HTTP request as it arrived: the emulator's tests look at the header
// lines in their order and at the body byte for byte, so nothing is
// normalised beyond splitting.
struct TQSimHttpRequest
{
    QByteArray method;
    QByteArray target;                          // as sent, query included
    QByteArray path;                            // target without the query
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // first match, any case
};

// Reads a request from the bytes of one connection as they come in.
// Bounded: a header block or a body beyond the limits is an error, so a
// peer cannot make the emulator hold unbounded memory.
class TQSimHttpParser
{
public:
    enum State { NeedMore, Complete, Invalid };

    static constexpr int MaxHeaderBytes = 16 * 1024;
    static constexpr int MaxBodyBytes = 256 * 1024;

    State feed(const QByteArray &bytes);
    const TQSimHttpRequest &request() const { return m_request; }
    QString error() const { return m_error; }
    // True once the header block is read and the peer waits for
    // "100 Continue" before it sends the body.
    bool wantsContinue() const;

private:
    State parseHead(const QByteArray &head);
    State fail(const QString &reason);

    QByteArray m_buffer;
    TQSimHttpRequest m_request;
    qsizetype m_bodyLength = -1; // -1 until the header block is read
    State m_state = NeedMore;
    QString m_error;
};

// application/x-www-form-urlencoded: "+" is a space, %XX a byte, the bytes
// are UTF-8. Later fields of the same name replace earlier ones; the order
// of names is kept separately for the request log.
QMap<QString, QString> simDecodeForm(const QByteArray &body);
