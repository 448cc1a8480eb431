#pragma once

#include <QValidator>

// For one-line edits of paths: a pasted text keeps everything but its line breaks (a path copied
// with its line break, or several lines), which would otherwise end up in a folder's name.
class NoLineBreaksValidator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;

    static QString Stripped(QString text);
};
