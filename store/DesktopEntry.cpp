#include "DesktopEntry.h"

#include "Files.h"

#include <QFileInfo>
#include <QList>

namespace store {

namespace {

// Far above what an entry of ours holds (about four hundred bytes); a larger file is not ours.
constexpr qint64 maxDesktopEntrySize = 8192;

// Parses the program off the front of a command line as the desktop entry format quotes it.
// Sets rest to what follows it; empty when the line names no program.
QString takeProgram(const QString &commandLine, QString &rest)
{
    QString program;
    qsizetype at = 0;
    const qsizetype size = commandLine.size();
    if (commandLine.startsWith(u'"')) {
        for (at = 1; at < size; ++at) {
            const QChar c = commandLine.at(at);
            if (c == u'\\' && at + 1 < size
                && QStringView(u"\"`$\\").contains(commandLine.at(at + 1))) {
                program += commandLine.at(++at);
            } else if (c == u'"') {
                ++at;
                break;
            } else {
                program += c;
            }
        }
    } else {
        while (at < size && commandLine.at(at) != u' ' && commandLine.at(at) != u'\t')
            program += commandLine.at(at++);
    }
    rest = commandLine.mid(at);
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString quotedProgram(const QString &program)
{
    QString quoted;
    for (const QChar c : program) {
        if (QStringView(u"\"`$\\").contains(c))
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted.replace(QStringLiteral("%"), QStringLiteral("%%")) + u'"';
}

// The escapes every value of a desktop entry may hold.
QString unescapeValue(const QString &value)
{
    QString plain;
    for (qsizetype at = 0; at < value.size(); ++at) {
        const QChar c = value.at(at);
        if (c != u'\\' || at + 1 == value.size()) {
            plain += c;
            continue;
        }
        switch (value.at(++at).unicode()) {
        case 's':
            plain += u' ';
            break;
        case 'n':
            plain += u'\n';
            break;
        case 't':
            plain += u'\t';
            break;
        case 'r':
            plain += u'\r';
            break;
        default:
            plain += value.at(at);
            break;
        }
    }
    return plain;
}

QString escapeValue(const QString &plain)
{
    QString value;
    for (const QChar c : plain) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
            break;
        }
    }
    return value;
}

bool sameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

QByteArray desktopEntryPointedAt(const QByteArray &entry, const QString &programFile)
{
    QList<QByteArray> lines = entry.split('\n');
    // Where each key of the main group stands, and its value without escapes.
    struct Key
    {
        qsizetype line = -1;
        QString value;
    };
    Key exec, tryExec, icon;
    bool mainGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.startsWith(u'[')) {
            mainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!mainGroup || equals < 0)
            continue;
        const QString name = line.left(equals).trimmed();
        Key *key = name == QLatin1String("Exec")      ? &exec
                   : name == QLatin1String("TryExec") ? &tryExec
                   : name == QLatin1String("Icon")    ? &icon
                                                      : nullptr;
        if (key && key->line < 0)
            *key = {i, unescapeValue(line.mid(equals + 1).trimmed())};
    }
    if (exec.line < 0)
        return {};
    QString rest;
    const QString oldProgram = takeProgram(exec.value, rest);
    // A bare name is looked up on the search path; only a program file named by its path moves,
    // and only this program's: an entry that starts another program is not ours to change.
    const QFileInfo old(oldProgram);
    if (!old.isAbsolute() || old.fileName() != QLatin1String("lumidary")
        || sameFile(oldProgram, programFile))
        return {};

    const auto keyLine = [](const char *name, const QString &plain) {
        return QByteArray(name) + '=' + escapeValue(plain).toUtf8();
    };
    const bool crLf = lines.at(exec.line).endsWith('\r');
    const auto replace
        = [&](qsizetype line, QByteArray text) { lines[line] = crLf ? text + '\r' : text; };
    replace(exec.line, keyLine("Exec", quotedProgram(programFile) + rest));
    if (tryExec.line >= 0)
        replace(tryExec.line, keyLine("TryExec", programFile));
    const QFileInfo oldIcon(icon.value);
    const QString oldFolder = QFileInfo(oldProgram).absolutePath();
    if (icon.line >= 0 && oldIcon.isAbsolute() && oldIcon.absolutePath() == oldFolder)
        replace(icon.line,
                keyLine("Icon", QFileInfo(programFile).absolutePath() + u'/' + oldIcon.fileName()));
    return lines.join('\n');
}

bool refreshDesktopEntry(const QString &folder, const QString &programFile)
{
    // Only the entry that stands in the program's own folder: a link there may lead to another
    // program's entry, and the writer would replace what it leads to.
    if (QFileInfo(programFile).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return false;
    const QString path = folder + QStringLiteral("/lumidary.desktop");
    ReadOptions ownEntry;
    ownEntry.maxSize = maxDesktopEntrySize;
    ownEntry.followLinks = false;
    const ReadResult read = readFile(path, ownEntry);
    if (!read.ok)
        return false;
    const QByteArray rewritten = desktopEntryPointedAt(read.bytes, programFile);
    // Looked at once more right before the write, as the writer follows a link put there since.
    if (rewritten.isEmpty() || !readFile(path, ownEntry).ok)
        return false;
    // A folder the user may not write keeps its entry; the program itself runs on regardless.
    return writeFile(path, rewritten).ok;
}

} // namespace store
