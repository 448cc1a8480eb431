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

// The screen cannot be read at all (no X server, a pixel format no picture can be made of, a
// server that cannot see the screen). Unlike a failed write it does not pass by itself.
class EScreenUnreadable : public EPlatformError {
public:
    using EPlatformError::EPlatformError;
};
