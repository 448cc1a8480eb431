#pragma once

#include "platform/Services.h"
#include "ui_Unit1.h"

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

class QMouseEvent;
class TTimer;

// The capture frame: a borderless, always-on-top window whose inside is see-through and lets
// clicks through; the strip along its bottom carries the toolbar. It also holds the settings and
// the state of the three ways of saving.
class TForm1 : public QWidget, public Ui_TForm1 {
    Q_OBJECT
public:
    explicit TForm1(Services &services, QWidget *parent = nullptr);
    ~TForm1() override;

    // Width of the toolbar, and the client width below which the compact toolbar is used.
    static constexpr int ToolBarWidth = 650;
    static constexpr int FullStripHeight = 38;
    static constexpr int CompactStripHeight = 15;
    // The thin sizing frame drawn around the window, and the see-through band inside it.
    static constexpr int SizingFrameWidth = 4;
    static constexpr int InnerBorderWidth = 3;

    // Run-time state.
    bool SeriesCaptureRunning = false;
    bool ClipboardCaptureOn = false;
    QDateTime SeriesStartTime;
    QString SingleCaptureDir;
    QString SeriesCaptureDir;
    QImage PrevImage;

    // Settings, named as their keys in the settings file.
    bool IncldCntrlArea_SnglCapture = false;
    bool IncldCntrlArea_SeriesCapture = false;
    bool SaveSingleCaptureToSubDir = true;
    bool SaveSeriesCaptureToSubDir = true;
    QString SaveDir_SnglCapture;
    QString SaveDir_SeriesCapture;
    QString SaveDir_ClipboardCapture;
    int SaveImgFormat = 0;
    int AutoSaveIntarval = 1000;
    int AutoSavePeriod = 60;
    bool NotSaveSimilarImage = true;
    int ThresholdSimilarity = 100;

    TTimer *Timer1 = nullptr;
    TTimer *Timer2 = nullptr;

    // Event handlers. The button handlers ignore their sender: the compact window calls them too.
    void FormCreate();
    void FormResize();
    void FormDestroy();
    void Panel3MouseDown(QMouseEvent *event);
    void ToolBar1MouseDown(QMouseEvent *event);
    void ToolButton10Click(QObject *Sender);
    void ToolButton11Click(QObject *Sender);
    void ToolButton12Click(QObject *Sender);
    void ToolButton13Click(QObject *Sender);
    void Timer2Timer(QObject *Sender);

    // The client area (inside the sizing frame and the inner band), in window coordinates.
    QRect ClientRect() const;
    int ClientWidth() const { return ClientRect().width(); }
    int ClientHeight() const { return ClientRect().height(); }

    // Runs a handler so that an error it raises is shown in the standard error box.
    void Handle(const std::function<void()> &handler);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConnectHandlers();
    void LoadSettings();
    void SaveSettings();
    void AlignStrip();
    void UpdateMask();
    void ApplyStripLook(int height, const QColor &colour);
    Qt::Edges SizingEdgesAt(const QPoint &position) const;
    void StartDrag(QMouseEvent *event);
    bool ContinueManualDrag(QEvent *event);
    void SnapToWorkArea();

    Services services_;
    // Dragging with a button other than the left one is done by hand (the window manager's move
    // loop only ends reliably for the left button).
    bool manualDrag_ = false;
    QPoint dragOffset_;
    QSize sizeAtLastMove_;
};

extern TForm1 *Form1;
