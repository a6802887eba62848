#include "Drafts.h"

#include "DiaryFolders.h"
#include "Files.h"
#include "Leftovers_p.h"
#include "Worker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QTimer>

namespace store {

namespace {

const QByteArray magic = QByteArrayLiteral("Lumidary draft 1\n");

struct Job
{
    bool remove = false;
    Draft draft;
    QString loaded;
};

// What the writing thread is yet to do, the latest job of each draft only: a draft handed over
// again before the last one was written replaces it.
struct Writer
{
    QMutex mutex;
    QMap<QString, Job> pending;
    bool running = false;
    // The base of the last loaded text: the editor's day stays the same for all its drafts.
    QString baseOf;
    QByteArray base;
};

Writer &writer()
{
    static Writer *const created = new Writer;
    return *created;
}

bool s_enabled = true;

// On the writing thread only.
QByteArray cachedBase(const QString &loaded)
{
    Writer &w = writer();
    if (w.base.isNull() || w.baseOf.constData() != loaded.constData()
        || w.baseOf.size() != loaded.size()) {
        w.base = draftBase(loaded);
        w.baseOf = loaded;
    }
    return w.base;
}

bool folderReady(const QString &folder)
{
    const Presence there = probe(folder);
    if (there.state == Presence::Present)
        return there.folder;
    if (there.state == Presence::Failed)
        return false;
#ifdef Q_OS_WIN
    return QDir().mkdir(folder);
#else
    // The drafts hold the diary's words: its owner's alone.
    return QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}

void removeDraftFile(const QString &file)
{
    if (probe(file).state != Presence::Absent || QFileInfo(file).isSymLink())
        QFile::remove(file);
}

void perform(const QString &file, Job job)
{
    if (job.remove || job.draft.text == job.loaded) {
        removeDraftFile(file);
        return;
    }
    job.draft.base = cachedBase(job.loaded);
    const QString folder = QFileInfo(file).path();
    // The notes folder is the diary's: never made here, so a diary moved away gets no new one.
    if (!folderReady(folder))
        return;
    // What a draft write killed midway left, before the first write of this run. No lock guards
    // drafts: a write of another copy caught at this moment fails, and its next one succeeds.
    static bool swept = false;
    if (!std::exchange(swept, true)) {
        Swept leftovers;
        sweepFolder(folder, false, leftovers);
    }
    writeFile(file, draftBytes(job.draft));
}

void drain()
{
    Writer &w = writer();
    for (;;) {
        QString file;
        Job job;
        {
            const QMutexLocker locked(&w.mutex);
            if (w.pending.isEmpty()) {
                w.running = false;
                return;
            }
            auto first = w.pending.begin();
            file = first.key();
            job = std::move(first.value());
            w.pending.erase(first);
        }
        perform(file, std::move(job));
    }
}

void hand(const QString &file, Job job)
{
    Writer &w = writer();
    const QMutexLocker locked(&w.mutex);
    w.pending.insert(file, std::move(job));
    if (!w.running) {
        w.running = true;
        startWritingTask(drain);
    }
}

} // namespace

QString draftFile(const DiaryFolders &folders, DraftOf of)
{
    const QString folder = folders.drafts();
    switch (of) {
    case DraftOf::Entry:
        return folder + QStringLiteral("/entry");
    case DraftOf::Note:
        return folder + QStringLiteral("/note");
    case DraftOf::Edit:
        break;
    }
    return folder + QStringLiteral("/edit");
}

QByteArray draftBase(const QString &loaded)
{
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(loaded.utf16()),
                                                   loaded.size() * qsizetype(sizeof(char16_t))),
                                    QCryptographicHash::Sha256)
        .toHex();
}

QByteArray draftBytes(const Draft &draft)
{
    // A name may hold any character but NUL and the separator, a line break too: the header
    // keeps it percent-encoded, one field a line.
    return magic + draft.dayFile.toUtf8().toPercentEncoding() + '\n' + draft.base + '\n'
           + draft.text.toUtf8();
}

Draft draftFromBytes(const QByteArray &bytes)
{
    Draft draft;
    if (!bytes.startsWith(magic))
        return draft;
    const qsizetype nameEnd = bytes.indexOf('\n', magic.size());
    const qsizetype baseEnd = nameEnd < 0 ? -1 : bytes.indexOf('\n', nameEnd + 1);
    if (baseEnd < 0)
        return draft;
    draft.dayFile = QString::fromUtf8(
        QByteArray::fromPercentEncoding(bytes.mid(magic.size(), nameEnd - magic.size())));
    draft.base = bytes.mid(nameEnd + 1, baseEnd - nameEnd - 1);
    draft.text = QString::fromUtf8(QByteArrayView(bytes).sliced(baseEnd + 1));
    draft.present = true;
    return draft;
}

Draft readDraft(const QString &file)
{
    Writer &w = writer();
    {
        const QMutexLocker locked(&w.mutex);
        const auto pending = w.pending.constFind(file);
        if (pending != w.pending.cend()) {
            if (pending->remove || pending->draft.text == pending->loaded)
                return {};
            Draft draft = pending->draft;
            draft.base = draftBase(pending->loaded);
            draft.present = true;
            return draft;
        }
    }
    Draft none;
    const Presence there = probe(file);
    // A link that leads nowhere is something there all the same.
    if (there.state == Presence::Absent && !QFileInfo(file).isSymLink())
        return none;
    ReadOptions options;
    options.followLinks = false;
    const ReadResult read
        = there.state == Presence::Failed ? ReadResult() : readFile(file, options);
    if (read.ok)
        return draftFromBytes(read.bytes);
    none.unreadable = true;
    return none;
}

void keepDraft(const QString &file,
               const QString &dayFile,
               const QString &text,
               const QString &loaded)
{
    Job job;
    job.draft.dayFile = dayFile;
    job.draft.text = text;
    job.loaded = loaded;
    hand(file, std::move(job));
}

void dropDraft(const QString &file)
{
    Job job;
    job.remove = true;
    hand(file, std::move(job));
}

DraftKeeper::DraftKeeper(QObject *parent, const QString &file, std::function<QString()> text)
    : QObject(parent)
    , m_file(file)
    , m_text(std::move(text))
    , m_timer(new QTimer(this))
{
    // A second after the first change, so the write of a long day has the other second to reach
    // the disk.
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &DraftKeeper::keepNow);
}

void DraftKeeper::changed()
{
    if (s_enabled && m_started && !m_timer->isActive())
        m_timer->start();
}

void DraftKeeper::keepNow()
{
    if (!m_started)
        return;
    m_owned = true;
    keepDraft(m_file, m_dayFile, m_text(), m_loaded);
}

void DraftKeeper::drop()
{
    m_timer->stop();
    if (std::exchange(m_owned, false))
        dropDraft(m_file);
}

void DraftKeeper::setEnabled(bool enabled)
{
    s_enabled = enabled;
}

} // namespace store
