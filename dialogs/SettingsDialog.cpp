#include "dialogs/SettingsDialog.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "dialogs/VersionDialog.h"
#include "platform/FolderBrowser.h"
#include "platform/controls/BindClick.h"
#include "platform/controls/HandlerGuard.h"
#include "platform/qt/NoLineBreaksValidator.h"
#include "platform/qt/UiFont.h"
#include "settings/IniFile.h"
#include "settings/PathHelpers.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace {
const QString kFontFamily = QStringLiteral("Segoe UI");
} // namespace

SettingsDialog::SettingsDialog(QWidget *owner, FolderBrowser &browser, MessageService &messages,
                               VersionDialog &version, const FrameSettings &current, Apply apply)
    : QDialog(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      browser_(browser), messages_(messages), version_(version), current_(current),
      apply_(std::move(apply)) {
    setupUi(this);
    setFixedSize(size());
    ApplyFonts();
    ConnectHandlers();
    for (QLineEdit *edit : {singleFolderEdit, seriesFolderEdit, clipboardFolderEdit})
        edit->setValidator(new NoLineBreaksValidator(edit));
}

void SettingsDialog::ApplyFonts() {
    // The controls inside a group box take the group box's font.
    setFont(UiFont(kFontFamily, 12));
    for (QWidget *control :
         std::initializer_list<QWidget *>{formatGroup, clipboardGroup, seriesGroup, singleGroup,
                                          versionButton, okButton, cancelButton})
        control->setFont(UiFont(kFontFamily, 11));
}

void SettingsDialog::ConnectHandlers() {
    BindClick(browseSingleButton, this, &SettingsDialog::BrowseSingleFolderClicked);
    BindClick(browseSeriesButton, this, &SettingsDialog::BrowseSeriesFolderClicked);
    BindClick(browseClipboardButton, this, &SettingsDialog::BrowseClipboardFolderClicked);
    BindClick(versionButton, this, &SettingsDialog::VersionClicked);
    BindClick(okButton, this, &SettingsDialog::OkClicked);
    BindClick(cancelButton, this, &SettingsDialog::CancelClicked);
}

void SettingsDialog::Handle(const std::function<void()> &handler) {
    RunHandler(messages_, handler);
}

void SettingsDialog::showEvent(QShowEvent *event) {
    // Filled when it becomes visible; a show that only restores it along with the frame
    // (spontaneous) keeps the edits in progress. The window system chooses the position, so
    // QDialog's centring over the owner is skipped.
    if (!event->spontaneous())
        Handle([this] { FillFromSettings(this); });
    QWidget::showEvent(event);
}

void SettingsDialog::closeEvent(QCloseEvent *event) {
    // The close box hides it like キャンセル; the window stays where the user left it.
    event->ignore();
    hide();
}

void SettingsDialog::reject() {
    cancelButton->click();
}

void SettingsDialog::FillFromSettings(QObject *) {
    switch (current_.SaveImgFormat) {
    case 2:
        jpegButton->setChecked(true);
        break;
    case 1:
        bmpButton->setChecked(true);
        break;
    case 0:
        pngButton->setChecked(true);
        break;
    default:
        break;
    }
    singleIncludeStripBox->setChecked(current_.IncldCntrlArea_SnglCapture);
    seriesIncludeStripBox->setChecked(current_.IncldCntrlArea_SeriesCapture);
    singleFolderEdit->setText(current_.SaveDir_SnglCapture);
    seriesFolderEdit->setText(current_.SaveDir_SeriesCapture);
    clipboardFolderEdit->setText(current_.SaveDir_ClipboardCapture);
    singleSubfolderBox->setChecked(current_.SaveSingleCaptureToSubDir);
    seriesSubfolderBox->setChecked(current_.SaveSeriesCaptureToSubDir);
    intervalBox->setValue(current_.AutoSaveIntarval);
    periodBox->setValue(current_.AutoSavePeriod);
    skipSimilarBox->setChecked(current_.NotSaveSimilarImage);
    similarityBox->setValue(current_.ThresholdSimilarity);
}

void SettingsDialog::BrowseSingleFolderClicked(QObject *) {
    BrowseInto(singleFolderEdit);
}

void SettingsDialog::BrowseSeriesFolderClicked(QObject *) {
    BrowseInto(seriesFolderEdit);
}

void SettingsDialog::BrowseClipboardFolderClicked(QObject *) {
    BrowseInto(clipboardFolderEdit);
}

void SettingsDialog::BrowseInto(QLineEdit *edit) {
    // Owned by the frame, so the browser opens on the frame's monitor.
    QWidget *owner = parentWidget() ? parentWidget() : this;
    if (const std::optional<QString> chosen =
            browser_.BrowseForFolder(owner, UserTexts::BrowsePrompt(), edit->text()))
        edit->setText(AddTrailingBackslash(*chosen));
}

void SettingsDialog::VersionClicked(QObject *) {
    version_.exec();
}

void SettingsDialog::OkClicked(QObject *) {
    // Every folder is checked before anything reaches the frame: a refused OK leaves the dialog
    // open with nothing applied, so that キャンセル then really discards the whole change.
    for (QLineEdit *edit : {singleFolderEdit, seriesFolderEdit, clipboardFolderEdit}) {
        edit->setText(NoLineBreaksValidator::Stripped(edit->text()));
        // The settings file gives back no more than this at the next start: a longer folder
        // would be cut there and the captures would land in a parent folder.
        if (AddTrailingBackslash(edit->text()).size() > TIniFile::MaxTextLength) {
            PointAtUnusableFolder(edit);
            throw EPlatformError(UserTexts::FolderTooLong(TIniFile::MaxTextLength));
        }
        if (EnsureFolder(edit->text()).isEmpty()) {
            PointAtUnusableFolder(edit);
            return;
        }
    }

    // What the dialog does not show (the clipboard switch) is taken as it stands now.
    FrameSettings edited = current_;
    edited.IncldCntrlArea_SnglCapture = singleIncludeStripBox->isChecked();
    edited.IncldCntrlArea_SeriesCapture = seriesIncludeStripBox->isChecked();
    edited.NotSaveSimilarImage = skipSimilarBox->isChecked();
    edited.SaveSingleCaptureToSubDir = singleSubfolderBox->isChecked();
    edited.SaveSeriesCaptureToSubDir = seriesSubfolderBox->isChecked();

    edited.SaveDir_SnglCapture = AddTrailingBackslash(singleFolderEdit->text());
    edited.SaveDir_SeriesCapture = AddTrailingBackslash(seriesFolderEdit->text());
    edited.SaveDir_ClipboardCapture = AddTrailingBackslash(clipboardFolderEdit->text());

    if (pngButton->isChecked())
        edited.SaveImgFormat = 0;
    if (bmpButton->isChecked())
        edited.SaveImgFormat = 1;
    if (jpegButton->isChecked())
        edited.SaveImgFormat = 2;

    edited.AutoSaveIntarval = intervalBox->value();
    edited.AutoSavePeriod = periodBox->value();
    edited.ThresholdSimilarity = similarityBox->value();

    apply_(edited);
    hide();
}

void SettingsDialog::PointAtUnusableFolder(QLineEdit *edit) {
    // No message, but the user sees which folder was refused.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void SettingsDialog::CancelClicked(QObject *) {
    hide();
}
