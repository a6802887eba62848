#include "ProgramFolder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace store {

namespace {

struct Found
{
    QString path;
    QString name;
};

// The program file as the system knows it, in bytes: Qt decodes it first and gives up on a name
// that is not UTF-8.
QByteArray programFileBytes()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", bytes.data(), size_t(bytes.size()));
        if (length < 0)
            return {};
        if (length < bytes.size())
            return bytes.left(length);
        if (bytes.size() >= 65536)
            return {};
        bytes.resize(bytes.size() * 4);
    }
}

Found findProgramFolder()
{
    const QByteArray file = programFileBytes();
    const qsizetype slash = file.lastIndexOf('/');
    if (file.startsWith('/') && slash > 0) {
        const QByteArray folder = file.left(slash);
        const QString decoded = QFile::decodeName(folder);
        if (QFile::encodeName(decoded) == folder)
            return {decoded, decoded};
        // The handle stays open as long as the program runs, and every path below it reaches
        // the folder's files whatever the folder is called.
        const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            return {QStringLiteral("/proc/self/fd/%1").arg(fd), QString()};
        return {};
    }
    const QString folder = QCoreApplication::applicationDirPath();
    return {folder, folder};
}

const Found &found()
{
    static const Found folder = findProgramFolder();
    return folder;
}

} // namespace

QString programFolder()
{
    return found().path;
}

QString programFolderName()
{
    return found().name;
}

} // namespace store
