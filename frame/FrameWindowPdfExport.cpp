// Making one PDF of a continuous run's pictures.
#include "frame/FrameWindow.h"

#include "export/PdfExportAction.h"

#include <QFileInfo>
#include <QScopedValueRollback>

QString FrameWindow::LastSeriesCaptureFolder() const {
    // A run's own subfolder exists once the run has saved a picture.
    if (!SeriesCaptureDir.isEmpty() && QFileInfo(SeriesCaptureDir).isDir())
        return SeriesCaptureDir;
    return SaveDir_SeriesCapture;
}

void FrameWindow::ExportSeriesToPdf() {
    // The export's windows leave the frame and its menu usable: a second export is not started
    // from within the first.
    if (pdfExportOpen_)
        return;
    const QScopedValueRollback<bool> open(pdfExportOpen_, true);
    ExportPicturesToPdfInteractively(LastSeriesCaptureFolder(), services_.folderBrowser,
                                     services_.messages);
}
