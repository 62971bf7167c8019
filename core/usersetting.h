#pragma once

#include "core/store.h"

#include <QString>
#include <memory>
#include <optional>

class TQMemberInfo;
struct TQUser;

// The user's settings: one UserSetting object per key in the store of the
// global state, typed accessors with their defaults. Class operations only.
//
// The two secrets ("MynetPassword", "UserPassword") are kept in the
// credential storage under their key names, never in the store file.
//
// With no store (it could not be opened) every getter gives its default
// and every setter has no lasting effect. A failing fetch or save raises
// TQException "data access error".
class TQUserSetting
{
public:
    TQUserSetting() = delete;

    static std::optional<TQUserSettingObject> get(const QString &key);
    static void add(const QString &key, const QString &value);
    static void edit(TQUserSettingObject &object, const QString &key, const QString &value);

    static int confirmStartAsClient();
    static void setConfirmStartAsClient(int value);
    static int channel();
    static void setChannel(int value);
    static std::optional<QString> userId();
    static void setUserId(const QString &value);
    static QString userName();
    static void setUserName(const QString &value);
    static QString userPassword();
    static void setUserPassword(const QString &value);
    static int colorIndex();
    static void setColorIndex(int value);
    static std::optional<QString> mynetSsid();
    static void setMynetSsid(const QString &value);
    static std::optional<QString> mynetPassword();
    static void setMynetPassword(const QString &value);
    // The explorer lists folders before files (on unless turned off).
    static bool foldersFirst();
    static void setFoldersFirst(bool value);
    static int confirmCallHelp();
    static void setConfirmCallHelp(int value);

    // This user's account and this member, built from the settings (their
    // code lives with the member records).
    static TQUser userInfo();
    static std::shared_ptr<TQMemberInfo> memberInfo();

    // Integer parsing of stored texts: leading blanks, an optional sign,
    // the digits that follow; 0 without digits; cut to 32 bits.
    static int intValue(const QString &text);

private:
    static std::optional<QString> text(const char *key);
    static void setText(const char *key, const QString &value);
    static int integer(const char *key, int fallback);
    static void setInteger(const char *key, int value);
    static std::optional<QString> secret(const char *key);
    static void setSecret(const char *key, const QString &value);
};
