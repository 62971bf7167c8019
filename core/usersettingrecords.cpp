// The records that the settings build for this computer; they live here,
// beside the member record, so that the core library does not need it.
#include "core/globaldata.h"
#include "core/usersetting.h"
#include "core/memberinfo.h"
#include "core/user.h"

TQUser TQUserSetting::userInfo()
{
    TQUser user;
    user.userId = userId().value_or(QString());
    user.userName = userName();
    user.password = userPassword();
    user.colorIndex = colorIndex();
    return user;
}

std::shared_ptr<TQMemberInfo> TQUserSetting::memberInfo()
{
    TQGlobalData *global = TQGlobalData::sharedManager();
    auto member = std::make_shared<TQMemberInfo>();
    member->setMemberId(userId().value_or(QString()));
    member->setMemberName(userName());
    member->setOnline(true);
    member->setSoftType(global->softType());
    member->setTabColor(colorIndex());
    member->setZuvoDrivePath(::zuvoDrivePath());
    member->setDataRecvPath(global->recvBoxPath());
    return member;
}
