// Opens a local file with the program the desktop has for its type, as the
// shell's "open" does: xdg-open, else whatever the platform offers.
#pragma once

#include <QString>

#include <functional>

class QObject;

// xdg-open may run as long as the program it starts. When it ends in
// failure (no program for the type, none at all), failed gets its last
// line, on the GUI thread, unless receiver is gone by then.
void OpenWithDesktop(const QString& path, QObject* receiver, std::function<void(const QString& why)> failed);
