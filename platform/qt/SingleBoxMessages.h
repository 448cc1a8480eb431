#pragma once

#include "platform/MessageService.h"

// Passes boxes on to another message service, but never opens a second box while one it opened
// is still open: events handled inside a box's own loop then show nothing more.
class SingleBoxMessages final : public MessageService {
public:
    explicit SingleBoxMessages(MessageService &inner) : inner_(inner) {}
    void ShowMessage(const QString &text) override {
        Show([&] { inner_.ShowMessage(text); });
    }
    void ShowException(const QString &text) override {
        Show([&] { inner_.ShowException(text); });
    }

private:
    template <class ShowBox> void Show(ShowBox &&show) {
        if (open_)
            return;
        open_ = true;
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{open_};
        show();
    }

    MessageService &inner_;
    bool open_ = false;
};
