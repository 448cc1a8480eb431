/*
 * Copies the pattern byte by byte, putting in values where a placeholder has one.
 */
#include "control/plain/FillText.h"

std::string FillText(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // With one value, "%1 %2" fills %1 and keeps "%2"; a "%" at the very end is copied too.
        const bool placeholder = pattern[i] == '%' && i + 1 < pattern.size() &&
                                 pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
                                 std::size_t(pattern[i + 1] - '1') < values.size();
        if (!placeholder) {
            text += pattern[i];
            continue;
        }
        text += values.begin()[pattern[i + 1] - '1'];
        // Skips the digit; the loop's own step passes the "%".
        ++i;
    }
    return text;
}
