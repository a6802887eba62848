#pragma once

#include <QAccessible>

#include <functional>

// Stands in for the platform's accessibility bridge as it is with a screen reader running. Under
// the offscreen platform no screen reader ever is, so Qt hands every event straight to the
// platform; with one, Qt hands it to the installed update handler, if any, and the platform gets
// only what reaches it with no handler installed. The stand-in does the same, and gives what
// reaches the platform to heardByBridge. A test links it in with
// Q_IMPORT_PLUGIN(BridgeStandInPlugin) and QT_STATICPLUGIN defined.
extern std::function<void(QAccessibleEvent *event)> heardByBridge;
