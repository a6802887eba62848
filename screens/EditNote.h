#pragma once

#include "shell/Screen.h"

// Rewriting a saved day file.
class EditNote : public shell::Screen
{
    Q_OBJECT

public:
    explicit EditNote(shell::Shell &shell);
};
