#pragma once

#include "store/DiaryFolders.h"
#include "store/Files.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// What the tool reads of a diary, and how a day file splits into its entries.
namespace diarytool {

// One entry as its day file holds it: the text of its header between the brackets, and its text.
// from and to bound the whole entry in the file's text, header and the blank line after it
// included; a day file's text has one character per byte, so they bound its bytes too.
struct DayEntry
{
    QString time;
    QString text;
    qsizetype from = 0;
    qsizetype to = 0;
};

// A day file as the program writes it: entries one after the other, newest first, then the CR LF
// pairs the saves put after them (from tail on). A file another program changed may not split so
// (parsed false), and then it is only ever handled whole.
struct ParsedDay
{
    bool parsed = false;
    QList<DayEntry> entries;
    qsizetype tail = 0;
};
ParsedDay parseDay(QStringView text);

// A day file's name split into its day number and its date text; number is -1 where the name is
// not a day file's ("NNN. date").
struct DayName
{
    qint64 number = -1;
    QString date;
};
DayName splitDayName(const QString &name);

struct DiaryFile
{
    QString name;
    QByteArray bytes;
};

// Every day file in the reader's order, and the note where there is one.
struct Snapshot
{
    QList<DiaryFile> days;
    bool hasNote = false;
    QByteArray note;
};

// Reads the diary whole; the caller holds the diary's lock. A day file that cannot be read is a
// failure, never a day left out.
store::Failure readDiary(const store::DiaryFolders &folders, Snapshot &snapshot);

// Whether a path lies in the diary's own folder, where the tool writes nothing but the diary.
bool isInsideDiary(const store::DiaryFolders &folders, const QString &path);

} // namespace diarytool
