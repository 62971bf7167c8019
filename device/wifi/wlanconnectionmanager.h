#pragma once

#include "core/store.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One saved network: its SSID and its pass phrase.
class TQWLanConnectionInfo
{
public:
    QString ssid;
    QString password;
};

// The pass phrases of the networks this computer has joined, so that the
// user is asked for each only once. They live in the store of the global
// state (entity WLanConnection), the pass phrases themselves in the
// credential storage.
//
// Failures of the store raise "data access error"; without a store (it
// could not be opened) nothing is found and nothing is kept.
class TQWLanConnectionManager
{
public:
    // The entries whose ssid equals the text given; every entry without one.
    static QList<TQWLanConnectionObject> fetch(const std::optional<QString> &ssid);
    // The first entry saved for an SSID, or none.
    static std::shared_ptr<TQWLanConnectionInfo> find(const QString &ssid);
    // Saves the pass phrase of an SSID, updating its first entry in place
    // when there is one.
    static void regist(const QString &ssid, const QString &password);
    static void add(const QString &ssid, const QString &password);
    static void edit(TQWLanConnectionObject &object, const QString &ssid, const QString &password);
};
