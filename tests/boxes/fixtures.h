/*
 * Gives tests short ways to write, read and create real files and to check their mode, reporting
 * failure through return values.
 */
#pragma once

#include "tests/support/sandbox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Small helpers for tests on real files.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool makeFolder(const QString &path) { return QDir().mkpath(path); }

// Sets the process umask for one scope.
class UmaskScope
{
public:
    explicit UmaskScope(unsigned mask);
    ~UmaskScope();

private:
    unsigned m_old;
};

#include <sys/stat.h>

inline UmaskScope::UmaskScope(unsigned mask) : m_old(::umask(mask)) {}
inline UmaskScope::~UmaskScope() { ::umask(m_old); }

// Uses lstat, so a link reports its own mode. Masked modes reach at most 0xFFF, so 0xFFFF can only
// mean failure.
inline unsigned modeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}
