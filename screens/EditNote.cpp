#include "EditNote.h"

EditNote::EditNote(shell::Shell &shell)
    : Screen(shell, QStringLiteral("EditNote"))
{
    setDesign(QStringLiteral("Lumidary. Редактирование записи."), 5790, 6150, 3135, 2580);
}
