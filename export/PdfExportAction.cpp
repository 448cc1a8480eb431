#include "export/PdfExportAction.h"

#include "core/AppTitle.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "export/PicturesToPdf.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageService.h"
#include "platform/TerminationSignals.h"
#include "platform/qt/AsideWindow.h"

#include <QProgressDialog>

namespace {

// A run of a few pictures is done before a window could be read: the progress shows only for
// exports that take longer than this.
constexpr int kProgressDelayMs = 500;

} // namespace

void ExportPicturesToPdfInteractively(const QString &defaultFolder, FolderBrowser &folders,
                                      MessageService &messages) {
    const std::optional<QString> folder =
        folders.BrowseForFolder(nullptr, UserTexts::ExportPdfBrowsePrompt(), defaultFolder);
    if (!folder)
        return;
    QProgressDialog progress;
    progress.setWindowTitle(kAppTitle);
    progress.setCancelButtonText(UserTexts::ExportPdfCancel());
    MakeAsideWindow(progress);
    progress.setMinimumDuration(kProgressDelayMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto report = [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setLabelText(UserTexts::ExportPdfProgress(done, total));
        // A modal progress window takes the events here, the cancel button's click and the
        // frame's (its stop button, a run's ticks) included.
        progress.setValue(done);
        // A session ending the program gives it seconds, not the rest of the export: stop as the
        // cancel button does.
        return !progress.wasCanceled() && !TerminationRequested();
    };
    try {
        const PdfExportResult result = ExportPicturesToPdf(*folder, {}, report);
        progress.close();
        messages.ShowMessageAside(UserTexts::ExportPdfDone(result.path, result.pages));
    } catch (const PdfExportCancelled &) {
        progress.close();
        // No box to wait on while the program is ending.
        if (!TerminationRequested())
            messages.ShowMessageAside(UserTexts::ExportPdfCancelled());
    } catch (const EPlatformError &error) {
        progress.close();
        messages.ShowExceptionAside(error.Message());
    }
}
