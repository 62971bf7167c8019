/*
 * Builds one HTTP request from bytes that arrive in pieces, and decodes form bodies separately.
 * feed collects bytes until a blank line ends the header block, parseHead splits that block and
 * sets m_bodyLength, and feed then moves bytes into the body until the length is reached. Complete
 * and Invalid are final, so each request needs a new parser.
 */
#include "tools/device-sim/httpparser.h"

#include <QByteArrayList>

// A missing header and an empty one both give an empty result.
QByteArray TQSimHttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

TQSimHttpParser::State TQSimHttpParser::fail(const QString &reason)
{
    m_error = reason;
    m_state = Invalid;
    return m_state;
}

// False before the header block is read, as the length is then -1. It stays true until the whole
// body is in, so the caller must remember having answered.
bool TQSimHttpParser::wantsContinue() const
{
    return m_bodyLength > 0 && m_request.body.size() < m_bodyLength
        && m_request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0;
}

TQSimHttpParser::State TQSimHttpParser::feed(const QByteArray &bytes)
{
    if (m_state != NeedMore)
        return m_state;
    m_buffer += bytes;
    if (m_bodyLength < 0) {
        qsizetype end = m_buffer.indexOf("\r\n\r\n");
        qsizetype skip = 4;
        if (end < 0) {
            end = m_buffer.indexOf("\n\n");
            skip = 2;
        }
        // Without an end in sight the whole buffer counts against the limit; the check after it
        // catches an overlong block that arrived complete in one piece.
        if (end < 0)
            return m_buffer.size() > MaxHeaderBytes ? fail(QStringLiteral("header block too long"))
                                                    : NeedMore;
        if (end > MaxHeaderBytes)
            return fail(QStringLiteral("header block too long"));
        const QByteArray head = m_buffer.left(end);
        m_buffer.remove(0, end + skip);
        if (parseHead(head) == Invalid)
            return m_state;
    }
    // With a length of 10 and 4 bytes here, 6 are wanted next time; if 8 come, 2 stay in the
    // buffer. Without a body 0 are wanted, and the request completes in this same call.
    const qsizetype wanted = m_bodyLength - m_request.body.size();
    m_request.body += m_buffer.left(wanted);
    m_buffer.remove(0, qMin(wanted, m_buffer.size()));
    if (m_request.body.size() == m_bodyLength)
        m_state = Complete;
    return m_state;
}

TQSimHttpParser::State TQSimHttpParser::parseHead(const QByteArray &head)
{
    QByteArrayList lines = head.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    const QByteArrayList first = lines.takeFirst().split(' ');
    // Exactly three parts are required, so a doubled space, which yields an empty part, is
    // refused.
    if (first.size() != 3 || !first[2].startsWith("HTTP/1."))
        return fail(QStringLiteral("bad request line"));
    m_request.method = first[0];
    m_request.target = first[1];
    m_request.version = first[2];
    const qsizetype query = m_request.target.indexOf('?');
    m_request.path = query < 0 ? m_request.target : m_request.target.left(query);
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        // Refuses lines without a colon or with an empty name.
        if (colon <= 0)
            return fail(QStringLiteral("bad header line"));
        m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // The body is measured by Content-Length alone, so a chunked one could not be delimited.
    if (!m_request.header("Transfer-Encoding").isEmpty())
        return fail(QStringLiteral("transfer encodings are not supported"));
    const QByteArray length = m_request.header("Content-Length");
    bool ok = true;
    // No header means no body. "12x" clears ok, while "-5" converts and is caught by the sign
    // test.
    m_bodyLength = length.isEmpty() ? 0 : length.toLongLong(&ok);
    if (!ok || m_bodyLength < 0)
        return fail(QStringLiteral("bad Content-Length"));
    if (m_bodyLength > MaxBodyBytes)
        return fail(QStringLiteral("body too long"));
    return NeedMore;
}

QMap<QString, QString> simDecodeForm(const QByteArray &body)
{
    QMap<QString, QString> fields;
    for (QByteArray pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Done before percent decoding so that an encoded plus survives: "a%2Bb+c" becomes "a+b
        // c".
        pair.replace('+', ' ');
        // The first "=" divides, so "k=a=b" gives k the value "a=b"; a name without "=" gets an
        // empty value.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}
