#include "core/usersetting.h"

#include "core/credentials.h"
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/log.h"

namespace {

const QString dataAccessError = QStringLiteral("data access error");

std::shared_ptr<TQStore> store() { return TQGlobalData::sharedManager()->managedObjectContext(); }

} // namespace

// An absent record and a missing store both come back as nullopt, while a failed fetch throws
// instead of passing for an unset key. If several records match, the first one fetched wins.
std::optional<TQUserSettingObject> TQUserSetting::get(const QString &key)
{
    auto s = store();
    if (!s)
        return std::nullopt;
    QList<TQUserSettingObject> found;
    QString error;
    if (!s->fetchUserSettings(key, found, &error)) {
        TQLog::error(QStringLiteral("user setting fetch failed: %1").arg(error));
        throw TQException(dataAccessError, QStringLiteral("fail fetch 'user setting'."));
    }
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

void TQUserSetting::add(const QString &key, const QString &value)
{
    auto s = store();
    if (!s)
        return;
    TQUserSettingObject object{0, key, value};
    QString error;
    if (!s->insertUserSetting(object, &error)) {
        TQLog::error(QStringLiteral("user setting insert failed: %1").arg(error));
        throw TQException(dataAccessError, QStringLiteral("fail insert 'user setting'."));
    }
}

void TQUserSetting::edit(TQUserSettingObject &object, const QString &key, const QString &value)
{
    auto s = store();
    if (!s)
        return;
    // The caller's object takes the new key and value before the update runs, so it keeps them
    // even when the update throws.
    object.key = key;
    object.value = value;
    QString error;
    if (!s->updateUserSetting(object, &error)) {
        TQLog::error(QStringLiteral("user setting update failed: %1").arg(error));
        throw TQException(dataAccessError, QStringLiteral("fail update 'user setting'."));
    }
}

int TQUserSetting::intValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    // The increment steps over either sign, though only a minus sets the flag.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // Unsigned arithmetic wraps, which keeps exactly the low 32 bits.
    quint32 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10u + quint32(text[i].unicode() - u'0');
    // Negating while still unsigned wraps as well: "-5" becomes 4294967291 and converts to -5, and
    // "4294967297" has already wrapped to 1.
    return int(negative ? 0u - value : value);
}

std::optional<QString> TQUserSetting::text(const char *key)
{
    auto object = get(QLatin1String(key));
    if (!object)
        return std::nullopt;
    return object->value;
}

// Looks the key up first, so that an existing record is edited under its own id and only an
// unknown key gets a new one. Without a store, get() reports nothing and add() then returns at
// once.
void TQUserSetting::setText(const char *key, const QString &value)
{
    auto object = get(QLatin1String(key));
    if (object)
        edit(*object, QLatin1String(key), value);
    else
        add(QLatin1String(key), value);
}

int TQUserSetting::integer(const char *key, int fallback)
{
    const auto value = text(key);
    // The fallback covers only an absent record: stored text without digits, such as "abc", reads
    // as 0.
    return value ? intValue(*value) : fallback;
}

void TQUserSetting::setInteger(const char *key, int value) { setText(key, QString::number(value)); }

std::optional<QString> TQUserSetting::secret(const char *key)
{
    if (auto value = TQCredentials::value(QLatin1String(key)))
        return value;
    // Left in clear by an older store and not yet moved (no keychain when
    // the store opened).
    auto clear = text(key);
    // The log is told of the clear text before the caller can hold it.
    if (clear)
        TQLog::addSecret(*clear);
    return clear;
}

void TQUserSetting::setSecret(const char *key, const QString &value)
{
    TQCredentials::write(QLatin1String(key), value);
    // An old clear-text copy is superseded; it must not outlive the change.
    if (auto object = get(QLatin1String(key))) {
        // get() used its own store handle, so this one is checked again before use.
        auto s = store();
        QString error;
        if (s && !s->removeUserSetting(object->id, &error))
            throw TQException(dataAccessError, QStringLiteral("fail update 'user setting'."));
        if (s)
            s->save();
    }
}

int TQUserSetting::confirmStartAsClient() { return integer("ConfirmStartAsClient", 1); }
void TQUserSetting::setConfirmStartAsClient(int value) { setInteger("ConfirmStartAsClient", value); }
int TQUserSetting::channel() { return integer("Channel", 0); }
void TQUserSetting::setChannel(int value) { setInteger("Channel", value); }
std::optional<QString> TQUserSetting::userId() { return text("UserId"); }
void TQUserSetting::setUserId(const QString &value) { setText("UserId", value); }
QString TQUserSetting::userName() { return text("UserName").value_or(QStringLiteral("user")); }
void TQUserSetting::setUserName(const QString &value) { setText("UserName", value); }
QString TQUserSetting::userPassword() { return secret("UserPassword").value_or(QString()); }
void TQUserSetting::setUserPassword(const QString &value) { setSecret("UserPassword", value); }
bool TQUserSetting::foldersFirst() { return integer("FoldersFirst", 1) != 0; }
void TQUserSetting::setFoldersFirst(bool value) { setInteger("FoldersFirst", value ? 1 : 0); }
int TQUserSetting::colorIndex() { return integer("ColorIndex", 0); }
void TQUserSetting::setColorIndex(int value) { setInteger("ColorIndex", value); }
std::optional<QString> TQUserSetting::mynetSsid() { return text("MynetSsid"); }
void TQUserSetting::setMynetSsid(const QString &value) { setText("MynetSsid", value); }
std::optional<QString> TQUserSetting::mynetPassword() { return secret("MynetPassword"); }
void TQUserSetting::setMynetPassword(const QString &value) { setSecret("MynetPassword", value); }
int TQUserSetting::confirmCallHelp() { return integer("ConfirmCallHelp", 1); }
void TQUserSetting::setConfirmCallHelp(int value) { setInteger("ConfirmCallHelp", value); }
