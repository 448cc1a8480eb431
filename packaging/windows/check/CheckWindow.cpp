/*
 * Puts the icon beside a larger text label; the getters read from the label and the pixmap
 * themselves, so they tell what the window really holds.
 */
#include "CheckWindow.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

CheckWindow::CheckWindow(QWidget *parent)
    : QWidget(parent), text_(new QLabel(QStringLiteral("日本語の表示を確かめます"), this)),
      icon_(QStringLiteral(":/icon.png")) {
    setWindowTitle(QStringLiteral("Tessora toolchain check"));
    setWindowIcon(QIcon(icon_));
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon_);
    // Starts from the label's own font, so only the size changes.
    QFont font = text_->font();
    font.setPointSize(20);
    text_->setFont(font);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(iconLabel);
    layout->addWidget(text_);
}

QString CheckWindow::Text() const {
    return text_->text();
}

QFont CheckWindow::TextFont() const {
    return text_->font();
}

QSize CheckWindow::IconSize() const {
    return icon_.size();
}
