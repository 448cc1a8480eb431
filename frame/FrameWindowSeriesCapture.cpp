// The frame's part in a continuous run: the series buttons start and stop it and show its state
// and countdown on both toolbars; a tick is held while another window of the program stands over
// the area.
#include "frame/FrameWindow.h"

#include "core/UserTexts.h"
#include "frame/CompactToolbar.h"

#include <QApplication>

void FrameWindow::SeriesCaptureClicked(QObject *) {
    run_.Toggle();
}

void FrameWindow::OpenSeriesFolderClicked(QObject *) {
    OpenFirstExistingFolder(run_.Folders());
}

void FrameWindow::ShowRunning(bool running) {
    SetSeriesButtonsImage(running ? 3 : 2);
    if (!running)
        SetSeriesButtonsHint(UserTexts::SeriesIdleHint());
}

void FrameWindow::ShowCountdown(int minutesLeft, std::optional<std::chrono::milliseconds> grabTime,
                                bool neverSettles) {
    // Where grabs take longer than the interval (a Wayland session's screenshots), the hint says
    // why the pictures come further apart than set.
    QString hint = UserTexts::SeriesRunningHint(minutesLeft);
    if (grabTime)
        hint += QLatin1Char('\n') + UserTexts::SeriesSlowerThanInterval(grabTime->count());
    // Likewise where a slide is kept without waiting because part of the screen never stops
    // changing, so that the user knows to ignore that part.
    if (neverSettles)
        hint += QLatin1Char('\n') + UserTexts::SeriesNeverSettles();
    SetSeriesButtonsHint(hint);
}

void FrameWindow::SetSeriesButtonsImage(int index) {
    seriesCaptureButton->setImageIndex(index);
    if (compact_)
        compact_->seriesCaptureButton->setImageIndex(index);
    emit CaptureStateChanged();
}

void FrameWindow::SetSeriesButtonsHint(const QString &hint) {
    seriesCaptureButton->setHint(hint);
    if (compact_)
        compact_->seriesCaptureButton->setHint(seriesCaptureButton->Hint());
}

bool FrameWindow::OwnWindowOverCaptureArea(bool includeStrip) const {
    const QRect inside = includeStrip ? ClientRect() : CaptureAreaAboveStrip();
    const QRect area(mapToGlobal(inside.topLeft()), inside.size());
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window == this || window == compact_.get() || !window->isVisible() ||
            window->isMinimized())
            continue;
        // A window the window manager never places is either a popup or tooltip (pictured where
        // it stands) or embedded in another program (a tray icon), whose place is not its own.
        const Qt::WindowType type = window->windowType();
        if (window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) && type != Qt::Popup &&
            type != Qt::ToolTip)
            continue;
        if (window->frameGeometry().intersects(area))
            return true;
    }
    return false;
}
