#include "lumidary.h"

lumidary::lumidary(shell::Shell &shell)
    : Screen(shell, QStringLiteral("lumidary"))
{
    setDesign(QStringLiteral("Lumidary"), 5550, 7170);
}
