#pragma once

#include <QString>
#include <optional>

// An optional sign, then decimal digits or "0x"/"0X" and hex digits, within the range of a 32-bit
// signed integer; anything else is no integer.
std::optional<int> ParseIniInteger(const QString &text);
