#pragma once

#include <QObject>
#include <QTimer>

// A repeating timer on the UI thread with the semantics the handlers rely on: setting Enabled to
// its current value does nothing (a running count is not restarted); changing the Interval of an
// enabled timer restarts its count; an interval of 0 gives no ticks.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject *parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);

signals:
    void Timer();

private:
    void Apply();

    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};
