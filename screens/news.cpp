#include "news.h"

news::news(shell::Shell &shell)
    : Screen(shell, QStringLiteral("news"))
{
    setDesign(QStringLiteral("Lumidary"), 4560, 2130, 4455, 4320);
}
