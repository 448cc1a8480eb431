#include "app/ExtraCommands.h"

#include "control/DesktopControl.h"
#include "core/UserTexts.h"
#include "forms/Unit1.h"

#include <QAction>
#include <QList>

void OfferExtraCommands(TForm1 &frame, DesktopControl &control) {
    frame.AddStripMenuEntry(
        {UserTexts::ExportPdfMenuItem(), [&frame] { frame.ExportSeriesToPdf(); }, {}, true});
    // Without a tray icon the strip's menu is the one way to the hotkey dialog.
    frame.AddStripMenuEntry(
        {control.HotkeyDialogAction().text(), [&control] { control.EditSettings(); }, {}, false});

    if (!control.TrayMenu())
        return;
    auto *editRegions = new QAction(UserTexts::IgnoreRegionsMenuItem(), &control);
    QObject::connect(editRegions, &QAction::triggered, &frame, [&frame] {
        if (frame.IgnoreRegionsEditing())
            frame.EndIgnoreRegionEditing();
        else
            frame.BeginIgnoreRegionEditing();
    });
    auto *clearRegions = new QAction(UserTexts::ClearIgnoreRegionsMenuItem(), &control);
    QObject::connect(clearRegions, &QAction::triggered, &frame, &TForm1::ClearIgnoreRegions);
    auto *slideOptions = new QAction(UserTexts::SlideOptionsMenuItem(), &control);
    QObject::connect(slideOptions, &QAction::triggered, &frame, &TForm1::ShowSlideOptions);
    auto *exportPdf = new QAction(UserTexts::ExportPdfMenuItem(), &control);
    QObject::connect(exportPdf, &QAction::triggered, &frame,
                     [&frame] { frame.ExportSeriesToPdf(); });
    control.AddTrayActions({editRegions, clearRegions, slideOptions, exportPdf});
}
