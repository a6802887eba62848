#pragma once

#include "shell/Screen.h"

// The notepad.
class lumidary : public shell::Screen
{
    Q_OBJECT

public:
    explicit lumidary(shell::Shell &shell);
};
