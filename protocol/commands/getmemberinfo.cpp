#include "protocol/commands/getmemberinfo.h"

#include "boxes/fileoperationmanager.h"
#include "core/globaldata.h"
#include "core/usersetting.h"
#include "device/xmlparser.h"
#include "members/memberinfo.h"

#include <QFileInfo>

namespace {
constexpr quint8 CommandType = 13;

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString attribute(const QVariantMap &member, const char *name)
{
    return member.value(QLatin1String(name)).toString();
}
} // namespace

TQGetMemberInfoCommand::TQGetMemberInfoCommand()
{
    commandType = CommandType;
}

TQGetMemberInfoCommand::~TQGetMemberInfoCommand()
{
    stopConversation();
}

bool TQGetMemberInfoCommand::doSubJob1(TQPacket &requestPacket)
{
    requestPacket.setUCmdType(CommandType);
    requestPacket.setUPhaseType(TQPacket::PhaseStart);
    requestPacket.setUDataSize(0);
    requestPacket.setPData(nullptr);
    return true;
}

bool TQGetMemberInfoCommand::doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    const QByteArray bytes = responsePacket.payload();
    QString xml = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    xml.remove(QChar(0));
    m_memberInfo = readMemberXml(xml);
    makeFinishPacket(requestPacket);
    return true;
}

std::shared_ptr<TQMemberInfo> TQGetMemberInfoCommand::readMemberXml(const QString &xml)
{
    auto info = std::make_shared<TQMemberInfo>();
    TQXmlParser parser;
    const auto document = parser.dictionaryForXMLString(xml);
    const auto member = document ? TQXmlParser::childNode(*document, QStringLiteral("member")) : std::nullopt;
    const QVariantMap m = member.value_or(QVariantMap());
    info->setMemberId(attribute(m, "id"));
    info->setMemberIp(attribute(m, "ip"));
    info->setMemberName(attribute(m, "name"));
    info->setOnline(attribute(m, "online").toInt() != 0);
    info->setSoftType(attribute(m, "soft_type").toInt());
    info->setDiskTotalSize(attribute(m, "disk_total_size").toULongLong());
    info->setDiskFreeSize(attribute(m, "disk_free_size").toULongLong());
    info->setSignalScale(attribute(m, "signal_scale").toInt());
    info->setTabColor(attribute(m, "tab_color").toInt());
    info->setDataRecvPath(attribute(m, "data_recv_path"));
    info->setZuvoDrivePath(attribute(m, "zuvo_drive_path"));
    return info;
}

QString TQGetMemberInfoHandler::memberXml()
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    const QString drive = zuvoDrivePath();
    quint64 total = 0;
    quint64 free = 0;
    if (g->softType() == 0 && !drive.isEmpty()) {
        total = TQFileOperationManager::diskTotalSpace(drive);
        free = TQFileOperationManager::diskFreeSpace(drive);
    }
    QString xml = QStringLiteral("<?xml version=\"1.0\" ?>");
    xml += QStringLiteral("<member id=\"%1\" ").arg(escaped(TQUserSetting::userId().value_or(QString())));
    xml += QStringLiteral("ip=\"%1\" ").arg(escaped(g->listenIp()));
    xml += QStringLiteral("name=\"%1\" ").arg(escaped(TQUserSetting::userName()));
    xml += QStringLiteral("online=\"1\" ");
    xml += QStringLiteral("soft_type=\"%1\" ").arg(g->softType());
    xml += QStringLiteral("disk_total_size=\"%1\" ").arg(total);
    xml += QStringLiteral("disk_free_size=\"%1\" ").arg(free);
    xml += QStringLiteral("signal_scale=\"%1\" ").arg(g->apRssi());
    xml += QStringLiteral("tab_color=\"%1\" ").arg(TQUserSetting::colorIndex());
    xml += QStringLiteral("data_recv_path=\"%1\" ").arg(escaped(QFileInfo(g->recvBoxPath()).fileName()));
    xml += QStringLiteral("zuvo_drive_path=\"%1\" />").arg(escaped(drive));
    return xml;
}

void TQGetMemberInfoHandler::execSub2()
{
    const QString xml = memberXml();
    m_reply = QByteArray(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2);
    m_ResponsePacket.setUPhaseType(TQPacket::PhaseFinish);
    m_ResponsePacket.setPayload(m_reply);
}
