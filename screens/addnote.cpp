#include "addnote.h"

addnote::addnote(shell::Shell &shell)
    : Screen(shell, QStringLiteral("addnote"))
{
    setDesign(QStringLiteral("Lumidary. Добавление записи в ежедневник."), 5775, 5760, 3795, 2790);
}
