#pragma once

#include <QString>
#include <memory>
#include <optional>

class QWidget;

// The desktop's folder picker: only folders, with a button for making a new one.
class FolderBrowser {
public:
    virtual ~FolderBrowser() = default;
    // startFolder is preselected when a folder exists there. nullopt when the user cancels.
    // The owner waits for the answer; without one, every window of the program stays usable.
    virtual std::optional<QString> BrowseForFolder(QWidget *owner, const QString &prompt,
                                                   const QString &startFolder) = 0;
};

std::unique_ptr<FolderBrowser> CreateFolderDialogBrowser();
