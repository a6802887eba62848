#include "PassForm.h"

PassForm::PassForm(shell::Shell &shell)
    : Screen(shell, QStringLiteral("PassForm"))
{
    setDesign(QStringLiteral("Lumidary#ChangePassLogin"), 4455, 2340, 4230, 3660);
}
