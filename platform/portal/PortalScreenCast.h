#pragma once

#include "core/PlatformError.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <exception>
#include <functional>

// A session of the desktop portal's ScreenCast interface (org.freedesktop.portal.ScreenCast):
// the monitors as PipeWire streams, for as long as the session lasts. The compositor shows its
// recording indicator meanwhile, so a session is kept only while it is needed.
//
// The exchange with the portal runs through the event loop of the thread that makes it: each
// step is a request whose Response continues it, so nothing waits while a dialog is shown.
class PortalScreenCast : public QObject {
    Q_OBJECT
public:
    struct Stream {
        quint32 node = 0;
        // The monitor's position in the compositor's layout and its size, as the portal gives
        // them: some give the size in the monitor's own pixels, others in layout units. Empty
        // when the portal did not say.
        QRect place;
    };
    // Called once from the event loop: nullptr when the session is open with its streams and
    // PipeWire remote, else EScreenCastRefused when the user said no, ERestoreTokenRejected when
    // the portal would not take restoreToken, EPlatformError otherwise. It may end the session.
    using OpenedHandler = std::function<void(std::exception_ptr)>;

    // Opens a session of monitors (all of them where the portal lets the user pick several),
    // the cursor left out where the portal can, permission remembered where the portal offers
    // it, with restoreToken from an earlier session to skip the user's choice. Each of the
    // portal's answers may take deadline (a dialog may wait for the user).
    PortalScreenCast(const QString &restoreToken, std::chrono::milliseconds deadline,
                     OpenedHandler opened);
    // Closes the session, open or still being opened: the compositor stops recording.
    ~PortalScreenCast() override;
    PortalScreenCast(const PortalScreenCast &) = delete;
    PortalScreenCast &operator=(const PortalScreenCast &) = delete;

    const QList<Stream> &Streams() const { return streams_; }
    // The token that opens the next session without asking; empty when the portal gave none.
    const QString &RestoreToken() const { return restoreToken_; }
    // The PipeWire remote the streams are on, a descriptor now owned by the caller; -1 once taken.
    int TakePipeWireRemote();

private:
    void AskVersion();
    void AskCursorModes(uint version);
    void CreateSession(uint version, uint cursorModes);
    void SelectSources(uint version, uint cursorModes);
    void StartCast();
    void OpenPipeWireRemote();
    // Runs step, which raises on failure; a failure ends the opening with it.
    void Step(const std::function<void()> &step);
    void Finish(std::exception_ptr failure);

    QString restoreToken_;
    std::chrono::milliseconds deadline_;
    OpenedHandler opened_;
    // Named from the start: a session being made when this ends is closed all the same.
    QString session_;
    QList<Stream> streams_;
    int remote_ = -1;
};

// The user (or the permission store) refused to share the screen: a remembered permission is
// void.
class EScreenCastRefused : public std::runtime_error {
public:
    EScreenCastRefused() : std::runtime_error("screen cast refused") {}
};

// The portal would not take the restore token it was given: the token is void, and a session
// may still be had without it.
class ERestoreTokenRejected : public EPlatformError {
public:
    using EPlatformError::EPlatformError;
};

// How long a ScreenCast answer may take: the first start of the portal and a dialog the user
// answers.
inline constexpr std::chrono::milliseconds kPortalScreenCastDeadline{30000};
