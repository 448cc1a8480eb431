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
    // The same boxes for the end of work that runs beside a capture run: they hold no other
    // window, so the frame's buttons (stop among them) stay usable while they are up.
    virtual void ShowMessageAside(const QString &text) { ShowMessage(text); }
    virtual void ShowExceptionAside(const QString &text) { ShowException(text); }
};

std::unique_ptr<MessageService> CreateMessageBoxService();
