#pragma once

#include "ui_CompactToolbar.h"

#include <QWidget>

class FrameWindow;

// The compact toolbar: a small tool window that stands in for the frame's strip while the frame
// is too narrow for its toolbar. Each button calls the frame's handler for the same command.
class CompactToolbar : public QWidget, public Ui_CompactToolbar {
    Q_OBJECT
public:
    // Owned by frame, which it stands in for.
    explicit CompactToolbar(FrameWindow &frame);
    // Shows the window, also when it has been iconified.
    void ShowAgain();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    FrameWindow &frame_;
    bool placed_ = false;
};
