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
#ifdef Q_OS_LINUX
#include <sys/mount.h>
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
    QVERIFY2(file.open(QIODevice::WriteOnly), qUtf8Printable(file.errorString()));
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

// A tmpfs of the given size over a folder, so that a disk can be filled or made read-only for
// real, root or not; taken away again with the guard. Only where mounting is allowed.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, const char *size)
        : m_where(QFile::encodeName(folder))
        , m_options(QByteArray("size=") + size)
    {
#ifdef Q_OS_LINUX
        m_mounted = mount("tmpfs", m_where.constData(), "tmpfs", 0, m_options.constData()) == 0;
#endif
    }
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            umount2(m_where.constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const
    {
        return m_mounted;
    }
    bool setReadOnly(bool readOnly)
    {
#ifdef Q_OS_LINUX
        return m_mounted
               && mount(nullptr,
                        m_where.constData(),
                        nullptr,
                        MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                        m_options.constData())
                      == 0;
#else
        Q_UNUSED(readOnly)
        return false;
#endif
    }
    // Fills what is left with a hidden file of its own, which no listing of the folder shows.
    bool fill()
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        return true;
    }
    void empty()
    {
        QFile::remove(fillerPath());
    }

private:
    QString fillerPath() const
    {
        return QFile::decodeName(m_where) + QStringLiteral("/.filler");
    }

    QByteArray m_where;
    QByteArray m_options;
    bool m_mounted = false;
};
