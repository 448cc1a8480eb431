#pragma once

#include <QString>

class FolderBrowser;
class MessageService;

// The menu action "PDFにまとめる…": asks for a folder of pictures (starting at defaultFolder),
// writes its PDF beside it with a progress window that can cancel (a cancelled export leaves no
// file), and says in a message where the PDF went, or why there is none. Errors are shown as the
// standard error box; nothing is thrown. None of these windows holds another: a run's stop
// button stays usable throughout.
void ExportPicturesToPdfInteractively(const QString &defaultFolder, FolderBrowser &folders,
                                      MessageService &messages);
