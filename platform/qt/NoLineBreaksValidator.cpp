/*
 * Removes line breaks from the text in place and accepts whatever remains, even nothing.
 */
#include "platform/qt/NoLineBreaksValidator.h"

#include <algorithm>

namespace {
bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}
} // namespace

QValidator::State NoLineBreaksValidator::validate(QString &input, int &position) const {
    // The cursor keeps its place among the characters that stay.
    const int removedBefore =
        int(std::count_if(input.cbegin(), input.cbegin() + position, IsLineBreak));
    input = Stripped(input);
    // For "a\nb" with the cursor at 3, one break goes and the cursor moves to 2.
    position -= removedBefore;
    return Acceptable;
}

QString NoLineBreaksValidator::Stripped(QString text) {
    text.removeIf(IsLineBreak);
    return text;
}
