#pragma once

#include <QSpinBox>

// An integer entry without spin buttons. A value set, typed or pasted is brought into the range
// (below the minimum becomes the minimum, above the maximum the maximum); Up and Down add and
// subtract the small step (singleStep), Page Up and Page Down the large step.
class TNumberBox : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(int LargeStep READ LargeStep WRITE setLargeStep)
public:
    explicit TNumberBox(QWidget *parent = nullptr);

    int LargeStep() const { return largeStep_; }
    void setLargeStep(int step) { largeStep_ = step; }

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int largeStep_ = 10;
};
