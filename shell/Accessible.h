#pragma once

namespace shell {

// Screen readers meet the screens as windows, the push labels as push buttons and a text box that
// takes no input as a static text, through Qt's own accessibility: AT-SPI on Linux, UI Automation
// on Windows; a password box tells them how long its text is, never a character of it. Installed
// once, however often it is called.
void installAccessibility();

} // namespace shell
