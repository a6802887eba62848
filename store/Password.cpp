#include "Password.h"

#include "Settings.h"

#include <QList>

#include <algorithm>
#include <cerrno>

#include <sodium.h>

namespace store {

namespace {

const char section[] = "[password]";
const char key[] = "hash";

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The hash names its own cost, and checking a password pays it: a setting asking for more than
// libsodium's most expensive level ("sensitive") would freeze the gate or take gigabytes.
bool costIsSane(const QByteArray &hash)
{
    const QList<QByteArray> fields = hash.split('$');
    const auto costs = std::find_if(fields.cbegin(), fields.cend(), [](const QByteArray &field) {
        return field.startsWith("m=");
    });
    if (costs == fields.cend())
        return false;
    quint64 memoryKiB = 0;
    quint64 passes = 0;
    for (const QByteArray &parameter : costs->split(',')) {
        bool ok = false;
        if (parameter.startsWith("m="))
            memoryKiB = parameter.mid(2).toULongLong(&ok);
        else if (parameter.startsWith("t="))
            passes = parameter.mid(2).toULongLong(&ok);
        else
            ok = true;
        if (!ok)
            return false;
    }
    return memoryKiB > 0 && memoryKiB <= crypto_pwhash_MEMLIMIT_SENSITIVE / 1024 && passes > 0
           && passes <= crypto_pwhash_OPSLIMIT_SENSITIVE;
}

bool isValidHash(const QByteArray &hash)
{
    // needs_rehash parses the whole string and answers -1 for anything that is not a hash.
    return sodiumReady() && !hash.isEmpty() && hash.size() < qsizetype(crypto_pwhash_STRBYTES)
           && crypto_pwhash_str_needs_rehash(hash.constData(),
                                             crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                             crypto_pwhash_MEMLIMIT_INTERACTIVE)
                  != -1
           && costIsSane(hash);
}

// Only "no such file" is a settings file that is not there: any other failure to read it says
// nothing of its other settings, which a rewrite would then drop.
bool isMissing(const ReadResult &read)
{
    return !read.ok && read.failure.kind == Failure::SystemError && read.failure.error == ENOENT;
}

bool isHashLine(const QByteArray &line)
{
    const qsizetype equals = line.indexOf('=');
    return equals > 0 && line.left(equals).trimmed() == key;
}

// The settings text with the hash in the password section, one line changed or added; the
// rest keeps its wording, order and comments.
QByteArray withHash(const QByteArray &old, const QByteArray &hash)
{
    const QByteArray eol = old.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    // Quoted, or the commas of the hash would read back as a list.
    const QByteArray hashLine = QByteArray(key) + "=\"" + hash + '"';

    // A byte-order mark some editors put first stays first, in front of what follows it.
    const QByteArray mark
        = old.startsWith(byteOrderMark) ? QByteArray(byteOrderMark) : QByteArray();
    QList<QByteArray> lines = old.mid(mark.size()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QByteArray> out;
    qsizetype sectionAt = -1;
    bool inSection = false;
    bool placed = false;
    for (QByteArray line : std::as_const(lines)) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inSection = trimmed == section;
            if (inSection && sectionAt < 0)
                sectionAt = out.size();
        } else if (inSection && isHashLine(trimmed)) {
            if (!placed)
                out << hashLine;
            placed = true;
            continue;
        }
        out << line;
    }
    if (!placed && sectionAt >= 0) {
        out.insert(sectionAt + 1, hashLine);
    } else if (!placed) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out << QByteArray();
        out << section << hashLine;
    }
    return mark + out.join(eol) + eol;
}

} // namespace

PasswordHash readPasswordHash(const QString &settingsPath)
{
    PasswordHash result;
    result.failure = failureAt(settingsPath, Failure::None);
    const ReadResult read = readFile(settingsPath);
    if (isMissing(read)) {
        result.status = PasswordHash::Missing;
        return result;
    }
    if (!read.ok) {
        result.status = PasswordHash::Unreadable;
        result.failure = read.failure;
        return result;
    }
    result.hash = settingValue(read.bytes, "password", key);
    result.status = isValidHash(result.hash) ? PasswordHash::Ok : PasswordHash::Invalid;
    if (result.status != PasswordHash::Ok)
        result.hash.clear();
    return result;
}

namespace {

bool verifyBytes(const QByteArray &hash, const QByteArray &typed)
{
    return !typed.isEmpty() && isValidHash(hash)
           && crypto_pwhash_str_verify(hash.constData(), typed.constData(), quint64(typed.size()))
                  == 0;
}

} // namespace

bool verifyPassword(const QByteArray &hash, const QString &typed)
{
    QByteArray bytes = typed.toUtf8();
    const bool equal = verifyBytes(hash, bytes);
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return equal;
}

PasswordCheck checkPassword(const QString &settingsPath, QByteArray &typed)
{
    PasswordCheck check;
    check.setting = readPasswordHash(settingsPath);
    if (check.setting.status == PasswordHash::Ok) {
        check.opens = verifyBytes(check.setting.hash, typed);
        check.emptyPassword = !check.opens && isEmptyPasswordHash(check.setting.hash);
    }
    // Wiped in place as long as the caller holds the only copy; a shared one would be copied here.
    sodium_memzero(typed.data(), size_t(typed.size()));
    return check;
}

bool isEmptyPasswordHash(const QByteArray &hash)
{
    return isValidHash(hash) && crypto_pwhash_str_verify(hash.constData(), "", 0) == 0;
}

QByteArray hashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    char out[crypto_pwhash_STRBYTES];
    QByteArray bytes = password.toUtf8();
    const int rc = crypto_pwhash_str(out,
                                     bytes.constData(),
                                     quint64(bytes.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return rc == 0 ? QByteArray(out) : QByteArray();
}

SaveResult writePasswordHash(const QString &settingsPath, const QByteArray &hash)
{
    const ReadResult read = readFile(settingsPath);
    if (!read.ok && !isMissing(read)) {
        SaveResult refused;
        refused.failure = read.failure;
        refused.failure.reading = read.failure.kind != Failure::NotRegularFile;
        return refused;
    }
    return writeFile(settingsPath, withHash(read.bytes, hash));
}

} // namespace store
