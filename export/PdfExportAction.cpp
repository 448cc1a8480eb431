#include "export/PdfExportAction.h"

#include "core/AppTitle.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "export/PicturesToPdf.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageService.h"
#include "platform/TerminationSignals.h"

#include <QProgressDialog>

namespace {

// A run of a few pictures is done before a window could be read: the progress shows only for
// exports that take longer than this.
constexpr int kProgressDelayMs = 500;

} // namespace

void ExportPicturesToPdfInteractively(QWidget *parent, const QString &defaultFolder,
                                      FolderBrowser &folders, MessageService &messages) {
    const std::optional<QString> folder =
        folders.BrowseForFolder(parent, UserTexts::ExportPdfBrowsePrompt(), defaultFolder);
    if (!folder)
        return;
    QProgressDialog progress(parent);
    progress.setWindowTitle(kAppTitle);
    progress.setCancelButtonText(UserTexts::ExportPdfCancel());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kProgressDelayMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto report = [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setLabelText(UserTexts::ExportPdfProgress(done, total));
        // A modal progress window takes the events here, the cancel button's click included.
        progress.setValue(done);
        // A session ending the program gives it seconds, not the rest of the export: stop as the
        // cancel button does.
        return !progress.wasCanceled() && !TerminationRequested();
    };
    try {
        const PdfExportResult result = ExportPicturesToPdf(*folder, {}, report);
        progress.close();
        messages.ShowMessage(UserTexts::ExportPdfDone(result.path, result.pages));
    } catch (const PdfExportCancelled &) {
        progress.close();
        // No box to wait on while the program is ending.
        if (!TerminationRequested())
            messages.ShowMessage(UserTexts::ExportPdfCancelled());
    } catch (const EPlatformError &error) {
        progress.close();
        messages.ShowException(error.Message());
    }
}
