#pragma once

#include <QString>

#include <optional>

namespace platform {

// The find box as the program shows it, behind the hook a test replaces.
std::optional<QString>
findBoxDialog(const QString &prompt, const QString &text, const QString &title);

} // namespace platform
