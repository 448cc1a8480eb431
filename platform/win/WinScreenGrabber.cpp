#include "platform/ScreenGrabber.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/win/WinHandles.h"

#include <QImage>
#include <QRect>
#include <vector>

#include <dwmapi.h>

namespace {

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT area, LPARAM list) {
    reinterpret_cast<std::vector<QRect> *>(list)->push_back(
        QRect(QPoint(area->left, area->top), QPoint(area->right - 1, area->bottom - 1)));
    return TRUE;
}

// The monitors' rectangles in physical pixels of the virtual screen (the process is aware of
// each monitor's scale, which the toolkit asks for at start): left of and above the main
// monitor, coordinates are negative.
std::vector<QRect> Monitors() {
    std::vector<QRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

// Reads the screen with GDI. CAPTUREBLT brings in layered windows too, as the user sees them.
class GdiScreenGrabber final : public ScreenGrabber {
public:
    QImage Grab(const QRect &deviceRect) override {
        if (deviceRect.isEmpty())
            return {};
        const ScreenDc screen(GetDC(nullptr));
        if (!screen)
            throw EScreenUnreadable(UserTexts::ScreenReadFailed());
        const MemoryDc memory(CreateCompatibleDC(screen.get()));
        void *bits = nullptr;
        const GdiBitmap bitmap =
            TopDownRgb32Section(screen.get(), deviceRect.width(), deviceRect.height(), &bits);
        if (!memory || !bitmap || !bits)
            throw EPlatformError(UserTexts::ScreenReadFailed());
        // A DIB's 32-bit pixels are B, G, R, unused: QImage's RGB32 on a little-endian machine.
        QImage picture(static_cast<uchar *>(bits), deviceRect.width(), deviceRect.height(),
                       deviceRect.width() * 4, QImage::Format_RGB32);
        picture.fill(Qt::white); // what no monitor shows
        {
            const Selection selected(memory.get(), bitmap.get());
            for (const QRect &monitor : Monitors()) {
                const QRect part = monitor.intersected(deviceRect);
                if (part.isEmpty())
                    continue;
                if (!BitBlt(memory.get(), part.left() - deviceRect.left(),
                            part.top() - deviceRect.top(), part.width(), part.height(),
                            screen.get(), part.left(), part.top(), SRCCOPY | CAPTUREBLT))
                    throw EPlatformError(UserTexts::ScreenReadFailed());
            }
            GdiFlush();
        }
        QImage copy = picture.copy();             // the bitmap goes with this function
        for (int y = 0; y < copy.height(); ++y) { // GDI leaves the unused byte at 0
            auto *line = reinterpret_cast<QRgb *>(copy.scanLine(y));
            for (int x = 0; x < copy.width(); ++x)
                line[x] |= 0xff000000u;
        }
        return copy;
    }

    void SyncWithWindowSystem() override {
        GdiFlush();
        // The desktop window manager composes the screen anew at its next frame: after it, a
        // hidden window is no longer on the screen.
        DwmFlush();
    }

    std::optional<QPoint> WindowOrigin(WId window) override {
        POINT origin{0, 0};
        if (!ClientToScreen(reinterpret_cast<HWND>(window), &origin))
            return std::nullopt;
        return QPoint(origin.x, origin.y);
    }
};

} // namespace

std::unique_ptr<ScreenGrabber> CreateScreenGrabber() {
    return std::make_unique<GdiScreenGrabber>();
}

bool ScreenReadableInWaylandSession() {
    return false; // there is no Wayland session on Windows
}
