#pragma once

#include "store/Files.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// Raw bytes in and out of files, for tests that look beneath the store.

// A failure that can tell the user what happened: its kind, and for a refusal of the system the
// system's own error.
inline bool saysWhy(const store::Failure &failure)
{
    return failure.kind != store::Failure::None
           && (failure.kind != store::Failure::SystemError || failure.error != 0
               || !failure.reason.isEmpty());
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

#ifdef Q_OS_UNIX
// Runs write with files limited to 4 KB: a larger write then fails even for root, as on a full
// disk.
template<class Write>
auto underFileSizeLimit(Write write)
{
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const auto result = write();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}
#endif
