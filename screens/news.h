#pragma once

#include "shell/Screen.h"

// Shown after an entry was saved.
class news : public shell::Screen
{
    Q_OBJECT

public:
    explicit news(shell::Shell &shell);
};
