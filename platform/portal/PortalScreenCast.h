#pragma once

#include "core/PlatformError.h"

#include <QList>
#include <QRect>
#include <QString>
#include <chrono>
#include <memory>

class OwnBusConnection;

// A session of the desktop portal's ScreenCast interface (org.freedesktop.portal.ScreenCast):
// the monitors as PipeWire streams, for as long as the session lasts. The compositor shows its
// recording indicator meanwhile, so a session is kept only while it is needed.
class PortalScreenCast {
public:
    struct Stream {
        quint32 node = 0;
        // The monitor's position in the compositor's layout and its size, as the portal gives
        // them: some give the size in the monitor's own pixels, others in layout units. Empty
        // when the portal did not say.
        QRect place;
    };

    // Opens a session of monitors (all of them where the portal lets the user pick several),
    // the cursor left out where the portal can, permission remembered where the portal offers
    // it, with restoreToken from an earlier session to skip the user's choice. Waits at most
    // deadline for each of the portal's answers (a dialog may wait for the user). Raises
    // EScreenCastRefused when the user said no, EPlatformError when no portal offers ScreenCast
    // or it failed.
    PortalScreenCast(const QString &restoreToken, std::chrono::milliseconds deadline);
    // Closes the session: the compositor stops recording.
    ~PortalScreenCast();
    PortalScreenCast(const PortalScreenCast &) = delete;
    PortalScreenCast &operator=(const PortalScreenCast &) = delete;

    const QList<Stream> &Streams() const { return streams_; }
    // The token that opens the next session without asking; empty when the portal gave none.
    const QString &RestoreToken() const { return restoreToken_; }
    // The PipeWire remote the streams are on, a descriptor now owned by the caller.
    int OpenPipeWireRemote();

private:
    std::unique_ptr<OwnBusConnection> connection_;
    QString session_;
    QList<Stream> streams_;
    QString restoreToken_;
    std::chrono::milliseconds deadline_;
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
