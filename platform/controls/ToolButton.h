#pragma once

#include <QToolButton>

// A toolbar button that shows one picture of the shared image list, by index, and a hint.
class TToolButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE setImageIndex)
public:
    explicit TToolButton(QWidget *parent = nullptr);

    int ImageIndex() const { return imageIndex_; }
    void setImageIndex(int index);
    QString Hint() const { return toolTip(); }
    void setHint(const QString &hint) { setToolTip(hint); }

private:
    int imageIndex_ = -1;
};
