#include "readnote.h"

readnote::readnote(shell::Shell &shell)
    : Screen(shell, QStringLiteral("readnote"))
{
    setDesign(QStringLiteral("Lumidary. Чтение записей ежедневника."), 6615, 5880, 3345, 2790);
}
