#include "platform/FolderBrowser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Browses from startFolder and answers the dialog once it is open: the folder it opened in.
QString OpenedIn(FolderBrowser &browser, const QString &startFolder, bool accept) {
    QString opened;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = dialog->directory().absolutePath();
        QDialog *asDialog = dialog; // QFileDialog::accept is protected, QDialog::accept public
        accept ? asDialog->accept() : asDialog->reject();
    });
    browser.BrowseForFolder(nullptr, QStringLiteral("フォルダを指定して下さい。"), startFolder);
    return opened;
}

// A folder chosen for one edit must not be offered to another edit whose folder is missing:
// Return would copy it there.
TEST(FolderDialogBrowser, MissingStartFolderNeverOpensInTheFolderBrowsedLast) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("chosen"));
    const QString chosen = QDir(dir.filePath("chosen")).absolutePath();
    const auto browser = CreateFolderDialogBrowser();
    EXPECT_EQ(OpenedIn(*browser, chosen, true), chosen);
    for (const QString &missing : {dir.filePath("missing"), QString()}) {
        SCOPED_TRACE(missing.toStdString());
        EXPECT_EQ(OpenedIn(*browser, missing, false), QDir::currentPath());
    }
    // An existing start folder is still where it opens.
    EXPECT_EQ(OpenedIn(*browser, dir.path(), false), QDir(dir.path()).absolutePath());
}

} // namespace
