/*
 * Ties the screen names to factories for their classes, so that the shell can build a screen from
 * its name alone. A new screen needs a name in ScreenName and a line in registerScreens.
 */
#include "ScreenTable.h"

#include "EditNote.h"
#include "Form1.h"
#include "PassForm.h"
#include "addnote.h"
#include "lumidary.h"
#include "news.h"
#include "readnote.h"

#include "shell/Shell.h"

namespace screens {

namespace {

// The lambda captures nothing and makes a new T at each call; T needs a constructor that takes the
// shell.
template<class T>
shell::Shell::Factory factory()
{
    return [](shell::Shell &shell) { return new T(shell); };
}

} // namespace

void registerScreens(shell::Shell &shell)
{
    shell.add(ScreenName::Form1, factory<Form1>());
    shell.add(ScreenName::PassForm, factory<PassForm>());
    shell.add(ScreenName::addnote, factory<addnote>());
    shell.add(ScreenName::news, factory<news>());
    shell.add(ScreenName::readnote, factory<readnote>());
    shell.add(ScreenName::EditNote, factory<EditNote>());
    shell.add(ScreenName::lumidary, factory<lumidary>());
}

} // namespace screens
