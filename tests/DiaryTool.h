#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What the diary's console tool printed and how it ended.
struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;

    QString outText() const { return QString::fromUtf8(out); }
};

// The console tool as a script runs it, its output on a pipe. LUMIDARY_DIARY names it.
inline ToolRun runTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(LUMIDARY_DIARY), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(),
            process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

// A diary in a fresh folder: its day files and its note, as bytes.
class ToolDiary
{
public:
    using Files = QMap<QString, QByteArray>;

    ToolDiary() { QDir(m_dir.path()).mkpath(QStringLiteral("date/notes/archive")); }

    bool isValid() const { return m_dir.isValid(); }
    QString folder() const { return m_dir.path(); }
    QString notes() const { return m_dir.path() + QStringLiteral("/date/notes"); }
    QString archive() const { return notes() + QStringLiteral("/archive"); }

    // Day files by name; the note, where given, under the name "note".
    bool put(const Files &files) const
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile file(it.key() == QLatin1String("note") ? notes() + QStringLiteral("/note")
                                                         : archive() + u'/' + it.key());
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
                return false;
        }
        return true;
    }

    // Every file of the archive, hidden ones too, and the note under "note".
    Files files() const
    {
        Files found;
        const QDir archiveDir(archive());
        const QStringList names = archiveDir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names)
            found.insert(name, read(archiveDir.filePath(name)));
        if (QFile::exists(notes() + QStringLiteral("/note")))
            found.insert(QStringLiteral("note"), read(notes() + QStringLiteral("/note")));
        return found;
    }

    // The tool on this diary.
    ToolRun run(QStringList arguments, const QByteArray &input = {}) const
    {
        arguments << QStringLiteral("--folder") << folder();
        return runTool(arguments, input);
    }

private:
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir m_dir;
};
