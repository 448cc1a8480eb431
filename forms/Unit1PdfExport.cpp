// Making one PDF of a continuous run's pictures.
#include "forms/Unit1.h"

#include "export/PdfExportAction.h"

#include <QFileInfo>

QString TForm1::LastSeriesCaptureFolder() const {
    // A run's own subfolder exists once the run has saved a picture.
    if (!SeriesCaptureDir.isEmpty() && QFileInfo(SeriesCaptureDir).isDir())
        return SeriesCaptureDir;
    return SaveDir_SeriesCapture;
}

void TForm1::ExportSeriesToPdf() {
    ExportPicturesToPdfInteractively(this, LastSeriesCaptureFolder(), services_.folderBrowser,
                                     services_.messages);
}
