#pragma once

#include "store/DiaryFolders.h"

#include <QString>
#include <QStringList>

// The commands of lumidary-diary, one function each: main.cpp's table names them.
namespace diarytool {

// What every command is given: the diary it works on.
struct ToolContext
{
    QString program;             // the program folder: the one that holds date/notes
    store::DiaryFolders folders; // its date/notes, as the disk spells it
};

// arguments: the command's own, the first being "lumidary-diary <command>" as its help shows it.
// Each returns the status to end with: 0 done, 1 nothing changed.
using Command = int (*)(const ToolContext &context, const QStringList &arguments);

int runExport(const ToolContext &context, const QStringList &arguments);
int runImport(const ToolContext &context, const QStringList &arguments);
int runVersions(const ToolContext &context, const QStringList &arguments);
int runRestore(const ToolContext &context, const QStringList &arguments);

} // namespace diarytool
