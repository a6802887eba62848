/*
 * Ties each screen name to a function that builds the screen, so the shell can make it when first
 * asked.
 */
#include "Shell.h"

#include "screens/EditNote.h"
#include "screens/Form1.h"
#include "screens/PassForm.h"
#include "screens/addnote.h"
#include "screens/lumidary.h"
#include "screens/news.h"
#include "screens/readnote.h"

namespace shell {

template<class T>
static Shell::Factory factory()
{
    return [](Shell &shell) { return new T(shell); };
}

// Each name must equal the one its screen passes to Screen, which uses it to find itself in the
// shell.
void registerScreens(Shell &shell)
{
    shell.add(QStringLiteral("Form1"), factory<Form1>());
    shell.add(QStringLiteral("PassForm"), factory<PassForm>());
    shell.add(QStringLiteral("addnote"), factory<addnote>());
    shell.add(QStringLiteral("news"), factory<news>());
    shell.add(QStringLiteral("readnote"), factory<readnote>());
    shell.add(QStringLiteral("EditNote"), factory<EditNote>());
    shell.add(QStringLiteral("lumidary"), factory<lumidary>());
}

} // namespace shell
