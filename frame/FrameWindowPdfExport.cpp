// Making one PDF of a continuous run's pictures.
#include "frame/FrameWindow.h"

#include "export/PdfExportAction.h"

#include <QScopedValueRollback>

void FrameWindow::ExportSeriesToPdf() {
    // The export's windows leave the frame and its menu usable: a second export is not started
    // from within the first.
    if (pdfExportOpen_)
        return;
    const QScopedValueRollback<bool> open(pdfExportOpen_, true);
    ExportPicturesToPdfInteractively(run_.LastFolder(), services_.folderBrowser,
                                     services_.messages);
}
