#pragma once

#include "shell/Screen.h"

// The password gate in front of the diary.
class PassForm : public shell::Screen
{
    Q_OBJECT

public:
    explicit PassForm(shell::Shell &shell);
};
