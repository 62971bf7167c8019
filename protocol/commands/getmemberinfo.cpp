/*
 * Turns the state of this member into a one-element XML document, and such a document back into a
 * record. The handler sends what current() gathers and write() formats. The command hands the
 * reply to read() and stores the record under m_lock only when it is filled, so memberInfo() gives
 * either nothing or a finished record. Text attributes are escaped on the way out, and numbers are
 * held to the range of their type on the way in.
 */
#include "protocol/commands/getmemberinfo.h"

#include "boxes/fileoperationmanager.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/usersetting.h"
#include "core/xmlparser.h"
#include "core/memberinfo.h"
#include "protocol/commands/payload.h"
#include "protocol/errors.h"

#include <QDir>
#include <QtEndian>
#include <limits>

namespace {

// The leading decimal number of a text (blanks, an optional sign, digits),
// 0 without digits, held to the range of the type.
template<typename T>
T leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // Wider than the 64-bit types read here, so a value can go past their limits and still be
    // compared with them.
    __int128 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Holding the value at one past the maximum keeps a digit string of any length from
        // overflowing, as the next round can reach only ten times that plus nine. The extra one is
        // needed for the signed minimum: for int, "-2147483648" collects 2147483648 and is negated
        // afterwards.
        if (value > __int128(std::numeric_limits<T>::max()) + 1)
            value = __int128(std::numeric_limits<T>::max()) + 1;
    }
    if (negative)
        value = -value;
    // For int, "99999999999" ends as 2147483647; for quint64, "-5" falls below the minimum and
    // ends as 0.
    if (value > __int128(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (value < __int128(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return T(value);
}

// The character ranges of XML 1.0: surrogates, U+FFFE, U+FFFF and the control characters below
// U+0020 other than tab, line feed and carriage return are outside them.
bool xmlCanCarry(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

QString lastPathComponent(const QString &path)
{
    // Cleaning removes a trailing slash, which would otherwise leave an empty last section:
    // "/a/recv/" gives "recv". The root has no last component and stays "/".
    const QString clean = QDir::cleanPath(path);
    return clean == QStringLiteral("/") ? clean : clean.section(u'/', -1);
}

} // namespace

QString TQMemberXml::escape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // Goes by code points and not by UTF-16 units, so a character stored as a surrogate pair is
    // tested and copied as one.
    for (const char32_t c : value.toUcs4()) {
        switch (c) {
        case U'&': out += QStringLiteral("&amp;"); break;
        case U'<': out += QStringLiteral("&lt;"); break;
        case U'"': out += QStringLiteral("&quot;"); break;
        case U'\t': out += QStringLiteral("&#9;"); break;
        case U'\n': out += QStringLiteral("&#10;"); break;
        case U'\r': out += QStringLiteral("&#13;"); break;
        default:
            if (xmlCanCarry(c))
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString TQMemberXml::write(const TQMemberInfo &m)
{
    // Each attribute is filled in by an arg() call on its own literal. In one long template, a
    // member name containing "%1" would be taken for a placeholder by the next arg().
    return QStringLiteral("<?xml version=\"1.0\" ?>")
           + QStringLiteral("<member id=\"%1\" ").arg(escape(m.memberId()))
           + QStringLiteral("ip=\"%1\" ").arg(escape(m.memberIp()))
           + QStringLiteral("name=\"%1\" ").arg(escape(m.memberName()))
           + QStringLiteral("online=\"1\" ")
           + QStringLiteral("soft_type=\"%1\" ").arg(tqValue(m.softType()))
           + QStringLiteral("disk_total_size=\"%1\" ").arg(qint64(m.diskTotalSize()))
           + QStringLiteral("disk_free_size=\"%1\" ").arg(qint64(m.diskFreeSize()))
           + QStringLiteral("signal_scale=\"%1\" ").arg(m.signalScale())
           + QStringLiteral("tab_color=\"%1\" ").arg(m.tabColor())
           + QStringLiteral("data_recv_path=\"%1\" ").arg(escape(lastPathComponent(m.dataRecvPath())))
           + QStringLiteral("zuvo_drive_path=\"%1\" />").arg(escape(m.zuvoDrivePath()));
}

QString TQMemberXml::current()
{
    TQGlobalData *global = TQGlobalData::sharedManager();
    TQMemberInfo me;
    me.setMemberId(TQUserSetting::userId().value_or(QString()));
    me.setMemberIp(global->listenIp());
    me.setMemberName(TQUserSetting::userName());
    me.setSoftType(global->softType());
    const QString drive = ::zuvoDrivePath();
    // Client software has no disk to offer; an empty drive has nothing to ask.
    if (global->softType() == TQSoftType::Server && !drive.isEmpty()) {
        // Asked only under the condition above; otherwise both sizes keep the values the new
        // record started with.
        me.setDiskTotalSize(TQFileOperationManager::diskTotalSpace(drive));
        me.setDiskFreeSize(TQFileOperationManager::diskFreeSpace(drive));
    }
    me.setSignalScale(global->apRssi());
    me.setTabColor(TQUserSetting::colorIndex());
    me.setDataRecvPath(global->recvBoxPath());
    me.setZuvoDrivePath(drive);
    return write(me);
}

std::shared_ptr<TQMemberInfo> TQMemberXml::read(const QString &xml)
{
    auto member = std::make_shared<TQMemberInfo>();
    TQXmlParser parser;
    const auto root = parser.dictionaryForXMLString(xml);
    // A missing root or "member" entry leaves an empty map. Then attr() returns empty strings and
    // the numbers come out as 0, so the caller gets a record and never a null pointer.
    const QVariantMap node = root ? root->value(QStringLiteral("member")).toMap() : QVariantMap();
    const auto attr = [&node](const char *name) { return node.value(QLatin1String(name)).toString(); };
    member->setMemberId(attr("id"));
    member->setMemberIp(attr("ip"));
    member->setMemberName(attr("name"));
    member->setOnline(leadingNumber<int>(attr("online")) != 0);
    member->setSoftType(tqFromValue<TQSoftType>(leadingNumber<int>(attr("soft_type"))));
    member->setDiskTotalSize(leadingNumber<quint64>(attr("disk_total_size")));
    member->setDiskFreeSize(leadingNumber<quint64>(attr("disk_free_size")));
    member->setSignalScale(leadingNumber<int>(attr("signal_scale")));
    member->setTabColor(leadingNumber<int>(attr("tab_color")));
    member->setDataRecvPath(attr("data_recv_path"));
    member->setZuvoDrivePath(attr("zuvo_drive_path"));
    return member;
}

void TQGetMemberInfoCommand::begin(const QString &ip, quint32 port)
{
    {
        QMutexLocker locker(&m_lock);
        // Gives up only this command's share: a caller still holding the earlier record keeps it.
        m_memberInfo.reset();
    }
    TQCommandBase::begin(ip, port);
}

std::shared_ptr<TQMemberInfo> TQGetMemberInfoCommand::memberInfo() const
{
    QMutexLocker locker(&m_lock);
    return m_memberInfo;
}

bool TQGetMemberInfoCommand::doSubJob1(TQPacket &requestPacket)
{
    requestPacket.setUCmdType(13);
    requestPacket.setUPhaseType(TQPacket::PhaseStart);
    requestPacket.setUDataSize(0);
    requestPacket.setPData(nullptr);
    return true;
}

bool TQGetMemberInfoCommand::doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    // Parsed before the lock is taken, so a thread in memberInfo() waits only for the pointer to
    // be moved.
    auto member = TQMemberXml::read(
        TQPayload::readText(QByteArrayView(responsePacket.pData(), responsePacket.uDataSize())));
    {
        QMutexLocker locker(&m_lock);
        m_memberInfo = std::move(member);
    }
    makeFinishPacket(requestPacket);
    return true;
}

void TQGetMemberInfoHandler::execSub2()
{
    m_pResponseData = TQPayload::text(TQMemberXml::current());
    // The size is in bytes, two for each UTF-16 unit, so a document of 1000 units counts as 2000.
    if (m_pResponseData.size() > TQPacket::MaxDataSize) {
        // One reply carries the whole document; a peer would refuse a larger one.
        TQLog::error(QStringLiteral("member information too large. size=%1").arg(m_pResponseData.size()));
        m_pResponseData.clear();
        makeResponseError(TQError::Failed);
        return;
    }
    m_ResponsePacket.setUPhaseType(TQPacket::PhaseFinish);
    m_ResponsePacket.setPayload(m_pResponseData);
}
