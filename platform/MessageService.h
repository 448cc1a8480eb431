#pragma once

#include <QString>
#include <memory>

// The program's two kinds of message box: a plain modal message with an OK button, and the
// standard error box for errors that end a handler. Both carry the application title.
class MessageService {
public:
    virtual ~MessageService() = default;
    // Modal; returns when the user has confirmed it.
    virtual void ShowMessage(const QString &text) = 0;
    // The standard error box (error icon, the error's text); modal.
    virtual void ShowException(const QString &text) = 0;
};

std::unique_ptr<MessageService> CreateMessageBoxService();
