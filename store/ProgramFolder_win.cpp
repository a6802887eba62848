#include "ProgramFolder.h"

#include <QCoreApplication>

namespace store {

QString programFolder()
{
    static const QString folder = QCoreApplication::applicationDirPath();
    return folder;
}

// Windows spells every folder name as text.
QString programFolderName()
{
    return programFolder();
}

} // namespace store
