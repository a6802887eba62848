#pragma once

class QApplication;

namespace shell {

// What the program sets once before its first screen: the program icon, the font stand-ins,
// the light system colours the screens were drawn with, and that closing a tool window does not
// end the program behind the shell's back.
void prepareApplication(QApplication &app);

} // namespace shell
