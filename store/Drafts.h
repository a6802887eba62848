#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// Drafts: what a writing screen holds that no save has written, kept in date/notes/drafts so
// that a crash or a kill loses no more than the last moment's typing. One file a screen, UTF-8
// (so a draft keeps even what Windows-1251 cannot), written whole by the store's writer on the
// one writing thread. A draft that cannot be written is given up without a word: the screen and
// its text are what count.
namespace store {

class DiaryFolders;

enum class DraftOf { Entry, Note, Edit };

// The draft file of a screen.
QString draftFile(const DiaryFolders &folders, DraftOf of);

struct Draft
{
    bool present = false;
    QString dayFile; // the editor's: the day file it was editing
    QByteArray base; // what the text began from (draftBase()), to see whether it changed since
    QString text;    // as the text box gives it (CR LF)
    // Something stands there that could not be read (a failed read, a folder, a link): it is
    // neither offered nor written over nor removed, since what it is was not seen.
    bool unreadable = false;
};

// The fingerprint of the text a draft began from.
QByteArray draftBase(const QString &loaded);

// The draft as the next start meets it, counting what the writing thread still has to do.
Draft readDraft(const QString &file);
// Hands the text to the writing thread, which writes it (the latest text given only) or, when it
// is loaded again, removes the draft; returns at once.
void keepDraft(const QString &file,
               const QString &dayFile,
               const QString &text,
               const QString &loaded);
// Removes the draft, on the writing thread; returns at once.
void dropDraft(const QString &file);

// A draft's bytes, and the draft they hold (none where they are not a draft's).
QByteArray draftBytes(const Draft &draft);
Draft draftFromBytes(const QByteArray &bytes);

// A screen's drafting: after a change, the box's text is handed over within a second, so that
// what was typed stands on the disk two seconds later at most; typing on starts no new wait.
class DraftKeeper : public QObject
{
    Q_OBJECT

public:
    DraftKeeper(QObject *parent, const QString &file, std::function<QString()> text);

    // The text the box was loaded with or last saved: the draft goes away when the box holds it.
    void setLoaded(const QString &loaded) { m_loaded = loaded; }
    // The day file the editor edits, named in its draft.
    void setDayFile(const QString &dayFile) { m_dayFile = dayFile; }
    // From here on changes are kept; the offer of an earlier draft is over.
    void start() { m_started = true; }
    // The draft file is this screen's own (a returned draft or one it wrote), so drop() removes it.
    void adopt() { m_owned = true; }
    // The box changed.
    void changed();
    // The text was saved, or left on purpose: no draft of it is kept.
    void drop();
    // Hands the box's text over now, as the wait after a change ends.
    void keepNow();

    // Off, no draft is written (for measuring what drafts cost).
    static void setEnabled(bool enabled);

private:
    QString m_file;
    QString m_dayFile;
    QString m_loaded;
    std::function<QString()> m_text;
    QTimer *m_timer;
    bool m_started = false;
    bool m_owned = false;
};

} // namespace store
