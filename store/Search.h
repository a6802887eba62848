#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>

// Finding a text in the diary. It only reads: no lock is taken and nothing is written.
namespace store {

// The text as the search compares it: in small letters, with "ё" as "е". Every character stays
// one character, so a position in the result is the same position in the text.
QString searchForm(QString text);

// Where what (in searchForm()) stands in text (in searchForm()): the first match starting at or
// after from, or the last one ending at or before end; -1 when there is none. A text holding a
// line break finds nothing: a match never runs across one.
qsizetype findFirst(QStringView text, QStringView what, qsizetype from = 0);
qsizetype findLast(QStringView text, QStringView what, qsizetype end);

struct FileSearch
{
    int found = -1;         // the index in names of the first file that holds a match
    int passedOver = 0;     // files that could not be read (gone, refused, too large)
    bool cancelled = false; // stopped before it ended
};

// Looks through count files of the folder, names in the listed order (listFiles()), starting at
// names[first] and going step (1 or -1) at a time, round from either end of names to the other;
// each file's text as a text box shows it. Safe to run on a thread of its own; it stops soon once
// cancel is set.
FileSearch findInFiles(const QString &folder,
                       const QStringList &names,
                       int first,
                       int count,
                       int step,
                       const QString &what,
                       const std::atomic<bool> &cancel);

} // namespace store
