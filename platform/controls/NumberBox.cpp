#include "platform/controls/NumberBox.h"

#include <QKeyEvent>

namespace {
// The digits of an entry without its prefix and suffix, or an empty string when it holds
// anything else.
QString DigitsOf(const QString &input, const QString &prefix, const QString &suffix) {
    QString digits = input;
    if (!prefix.isEmpty() && digits.startsWith(prefix))
        digits.remove(0, prefix.size());
    if (!suffix.isEmpty() && digits.endsWith(suffix))
        digits.chop(suffix.size());
    digits = digits.trimmed();
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    return digits;
}
} // namespace

TNumberBox::TNumberBox(QWidget *parent) : QSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A typed number outside the range becomes the nearest bound when the entry is left.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State TNumberBox::validate(QString &input, int &pos) const {
    const QValidator::State state = QSpinBox::validate(input, pos);
    // The spin box refuses the keystroke (or the paste) that takes a number above the maximum, so
    // typing 250000 into a box that ends at 100000 would silently give 25000. Let any run of
    // digits stand while it is typed; fixup brings it to the maximum when the entry is finished.
    if (state == QValidator::Invalid && !DigitsOf(input, prefix(), suffix()).isEmpty())
        return QValidator::Intermediate;
    return state;
}

void TNumberBox::fixup(QString &input) const {
    const QString digits = DigitsOf(input, prefix(), suffix());
    if (digits.isEmpty()) {
        QSpinBox::fixup(input);
        return;
    }
    // Compared as text after dropping leading zeros, so that runs of digits too long for an int
    // still become the maximum.
    QString significant = digits;
    while (significant.size() > 1 && significant.front() == QLatin1Char('0'))
        significant.remove(0, 1);
    const QString maximumText = QString::number(maximum());
    const bool aboveMaximum =
        maximum() < 0 || significant.size() > maximumText.size() ||
        (significant.size() == maximumText.size() && significant > maximumText);
    if (aboveMaximum)
        input = textFromValue(maximum());
    else if (significant.toInt() < minimum())
        input = textFromValue(minimum());
}

void TNumberBox::keyPressEvent(QKeyEvent *event) {
    // The spin box's own paging steps by ten small steps; these keys take the large step.
    const int direction = event->key() == Qt::Key_PageUp     ? 1
                          : event->key() == Qt::Key_PageDown ? -1
                                                             : 0;
    if (direction == 0 || isReadOnly()) {
        QSpinBox::keyPressEvent(event);
        return;
    }
    interpretText();
    setValue(value() + direction * largeStep_);
    selectAll();
    event->accept();
}
