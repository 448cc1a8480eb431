#include "dialogs/VersionDialog.h"

#include "core/AppTitle.h"
#include "core/AppVersion.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/MainFormCenter.h"
#include "platform/qt/UiFont.h"

#include <QCloseEvent>

namespace {
const QString kFontFamily = QStringLiteral("Tahoma");
} // namespace

VersionDialog::VersionDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
    setupUi(this);
    setFixedSize(size());
    setFont(UiFont(kFontFamily, 11));
    titleLabel->setText(kAppTitle + QStringLiteral(" ver.") + kAppVersion);
    titleLabel->setFont(UiFont(kFontFamily, 13, true));
    contactLabel->setFont(UiFont(kFontFamily, 13));
    copyrightLabel->setFont(UiFont(kFontFamily, 13));
    icon->setPixmap(AppIconPixmap(icon->width()));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void VersionDialog::showEvent(QShowEvent *event) {
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        if (QWidget *frame = parentWidget())
            PlaceOverMainForm(*this, *frame);
    }
    // Placed by hand the first time, and kept where it was left afterwards.
    setAttribute(Qt::WA_Moved);
    QDialog::showEvent(event);
}

void VersionDialog::closeEvent(QCloseEvent *event) {
    // The close box ends the dialog like its button; the window is kept for the next showing.
    event->ignore();
    reject();
}
