// A chain of one viewer, fed by Qt's own notice of clipboard changes. Where the window system has
// no chain of viewers (X11: every program watches the CLIPBOARD selection itself, through XFixes
// selection events that Qt turns into QClipboard::changed), the frame is the only viewer; each
// change reaches it as WM_DRAWCLIPBOARD and it has no next viewer.
#include "platform/ClipboardChain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QObject>

namespace {

class SingleViewerClipboardChain final : public ClipboardChain {
public:
    ~SingleViewerClipboardChain() override { QObject::disconnect(connection_); }

    HWND SetClipboardViewer(HWND viewer) override {
        const HWND previous = head_;
        head_ = viewer;
        if (!connection_) {
            connection_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed,
                                           [this](QClipboard::Mode mode) {
                                               if (mode == QClipboard::Clipboard && head_)
                                                   SendMessageW(head_, WM_DRAWCLIPBOARD, 0, 0);
                                           });
        }
        return previous;
    }

    bool ChangeClipboardChain(HWND remove, HWND next) override {
        if (remove == head_)
            head_ = next;
        return true;
    }

    qintptr SendMessageW(HWND target, unsigned message, quintptr wParam, qintptr lParam) override {
        if (!target)
            return 0;
        TMessage record{message, wParam, lParam, 0};
        target->Dispatch(record);
        return record.Result;
    }

private:
    HWND head_ = nullptr;
    QMetaObject::Connection connection_;
};

} // namespace

std::unique_ptr<ClipboardChain> CreateClipboardChain() {
    return std::make_unique<SingleViewerClipboardChain>();
}
