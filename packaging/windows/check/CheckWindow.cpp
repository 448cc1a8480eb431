#include "CheckWindow.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

QPixmap RenderSvg(const QString &fileName, int side) {
    QSvgRenderer renderer(fileName);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return pixmap;
}

} // namespace

CheckWindow::CheckWindow(QWidget *parent)
    : QWidget(parent), text_(new QLabel(QStringLiteral("日本語の表示を確かめます"), this)) {
    setWindowTitle(QStringLiteral("Tessora toolchain check"));
    const QPixmap icon = RenderSvg(QStringLiteral(":/icon.svg"), 64);
    setWindowIcon(QIcon(icon));
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon);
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
