#pragma once

#include <QString>
#include <stdexcept>

// An error raised by a platform service (a file that cannot be written, a clipboard that cannot be
// read). Handlers let it pass; the handler boundary shows its text in the standard error box.
class EPlatformError : public std::runtime_error {
public:
    explicit EPlatformError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &Message() const { return message_; }

private:
    QString message_;
};
