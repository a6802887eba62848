#pragma once

#include <QString>

#include <optional>

namespace diarytool {

// What stands for a character Windows-1251 cannot hold under import --replace: the table's near
// equivalent ("→" as "->"), else the letter without its marks ("é" as "e"); nothing where there
// is none (an emoji, a Chinese character).
std::optional<QString> replacementFor(char32_t character);

} // namespace diarytool
