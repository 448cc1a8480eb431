#pragma once

#include "control/ControlServer.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

// The command line's way in for the program's whole run. While another copy of the program
// listens on the display, this copy watches for its end and then takes the socket over. When no
// private place can be had, the user is told once, in a box, why the command line is not offered.
class ControlChannel : public QObject {
    Q_OBJECT
public:
    using TellUser = std::function<void(const QString &)>;
    // tellUser shows a message; it is called from the event loop, never from here.
    ControlChannel(QByteArray display, ControlServer::Handler handler, TellUser tellUser);
    ~ControlChannel() override;

    // Another copy of the program holds the socket (and so, most likely, the hotkeys).
    bool AnotherCopyListens() const { return waiting_.isActive(); }

signals:
    // The other copy has ended and this one now answers the command line.
    void TookOver();

private:
    void TryStart();

    QByteArray display_;
    ControlServer::Handler handler_;
    TellUser tellUser_;
    std::unique_ptr<ControlServer> server_;
    QTimer waiting_;
    bool told_ = false;
};
