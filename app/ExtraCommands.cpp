#include "app/ExtraCommands.h"

#include "control/DesktopControl.h"
#include "core/UserTexts.h"
#include "frame/FrameWindow.h"

#include <QAction>
#include <QList>

void OfferExtraCommands(FrameWindow &frame, DesktopControl &control) {
    frame.AddStripMenuEntry(
        {UserTexts::ExportPdfMenuItem(), [&frame] { frame.ExportSeriesToPdf(); }, {}, true});
    // The strip's menu leads to the hotkey dialog whether or not the desktop has a notification
    // area: it may have none, or get one only later in the session.
    frame.AddStripMenuEntry(
        {control.HotkeyDialogAction().text(), [&control] { control.EditSettings(); }, {}, false});

    // Also while the desktop has no notification area: the icon shows its full menu once one
    // comes.
    auto *editRegions = new QAction(UserTexts::IgnoreRegionsMenuItem(), &control);
    QObject::connect(editRegions, &QAction::triggered, &frame, [&frame] {
        if (frame.IgnoreRegionsEditing())
            frame.EndIgnoreRegionEditing();
        else
            frame.BeginIgnoreRegionEditing();
    });
    auto *clearRegions = new QAction(UserTexts::ClearIgnoreRegionsMenuItem(), &control);
    QObject::connect(clearRegions, &QAction::triggered, &frame, &FrameWindow::ClearIgnoreRegions);
    auto *slideOptions = new QAction(UserTexts::SlideOptionsMenuItem(), &control);
    QObject::connect(slideOptions, &QAction::triggered, &frame, &FrameWindow::ShowSlideOptions);
    auto *exportPdf = new QAction(UserTexts::ExportPdfMenuItem(), &control);
    QObject::connect(exportPdf, &QAction::triggered, &frame,
                     [&frame] { frame.ExportSeriesToPdf(); });
    control.AddTrayActions({editRegions, clearRegions, slideOptions, exportPdf});
}
