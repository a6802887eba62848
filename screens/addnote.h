#pragma once

#include "shell/Screen.h"

// Writing a new diary entry.
class addnote : public shell::Screen
{
    Q_OBJECT

public:
    explicit addnote(shell::Shell &shell);
};
