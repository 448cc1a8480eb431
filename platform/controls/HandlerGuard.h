#pragma once

#include <functional>

class MessageService;

// Runs one event handler. An error that escapes it is shown in the standard error box and goes
// no further, so the event loop keeps running (exceptions must never unwind through Qt's loop).
void RunHandler(MessageService &messages, const std::function<void()> &handler);
