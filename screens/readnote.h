#pragma once

#include "shell/Screen.h"

// The list of day files and the viewer.
class readnote : public shell::Screen
{
    Q_OBJECT

public:
    explicit readnote(shell::Shell &shell);
};
