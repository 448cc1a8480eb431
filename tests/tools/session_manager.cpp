// A minimal X session manager (XSMP over ICE) for the end-to-end tests. It accepts one client
// and, on commands read from stdin, asks it to save itself for a logout with both its data and
// its state, as desktops do ("save"), or to end ("die"). Its first output line is the
// SESSION_MANAGER value for the client; then it reports "registered", "save-done" and "closed"
// as they happen.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Serves a single XSMP client from one poll loop, with SMlib callbacks doing the protocol's side.
// main watches stdin together with either the listening sockets or the accepted connection, and
// IceProcessMessages runs the callbacks that NewClient installed. RegisterClient sets client,
// which the stdin commands need before they can reach anyone, and closed ends the loop. Both are
// plain globals, since callbacks and loop run on the same thread.
SmsConn client = nullptr;
bool closed = false;

// Flushes after each line: stdout to a pipe is block-buffered, and a reader waiting for the line
// would otherwise not get it.
void Report(const char *line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

Bool AcceptAnyHost(char *) {
    return True; // a private test server: no authentication
}

// Ignores the previous ID a client may bring and hands out a fresh one. SmsGenerateClientID
// allocates the string, so it is freed once the reply is sent. Setting client here is what lets
// stdin commands through.
Status RegisterClient(SmsConn conn, SmPointer, char *) {
    char *id = SmsGenerateClientID(conn);
    const Status status = SmsRegisterClientReply(conn, id);
    free(id);
    client = conn;
    Report("registered");
    return status;
}

// Granted at once: with one client there is no other dialog to wait for.
void InteractRequest(SmsConn conn, SmPointer, int) {
    SmsInteract(conn);
}
// The client's wish to cancel the logout is ignored, and nothing is sent back.
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
// Phase 2 normally waits until the other clients have saved; with a single client it can start
// immediately.
void SaveYourselfPhase2Request(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}
void SaveYourselfDone(SmsConn, SmPointer, Bool success) {
    Report(success ? "save-done" : "save-failed");
}
// Runs when the client closes its session in order. SmsCleanUp frees conn, so client is cleared
// with it, and closed makes main leave its loop after this round.
void CloseConnection(SmsConn conn, SmPointer, int count, char **reasons) {
    SmFreeReasons(count, reasons);
    SmsCleanUp(conn);
    client = nullptr;
    closed = true;
    Report("closed");
}
// SMlib hands over ownership of the properties and of the array holding them, so both are freed;
// nothing is stored.
void SetProperties(SmsConn, SmPointer, int count, SmProp **props) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    free(props);
}
void DeleteProperties(SmsConn, SmPointer, int count, char **names) {
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}
// Answers with an empty list, as SetProperties keeps nothing.
void GetProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

Status NewClient(SmsConn, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    // Each callback set here has its bit in the mask above, which tells SMlib which fields are
    // filled in; a new callback needs both. The handlers take no notice of their SmPointer
    // argument.
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    // A nonzero status accepts the client.
    return 1;
}

} // namespace

int main() {
    char error[256] = {};
    // Registers XSMP with the ICE library, so it comes before any connection is accepted.
    // AcceptAnyHost is given here for the protocol setup and again for each listener below, for
    // the connection setup that precedes it.
    if (!SmsInitialize("tessora-test", "1.0", NewClient, nullptr, AcceptAnyHost, sizeof error,
                       error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listenCount; ++i)
        IceSetHostBasedAuthProc(listeners[i], AcceptAnyHost);
    char *ids = IceComposeNetworkIdList(listenCount, listeners);
    Report(ids);
    free(ids);

    IceConn connection = nullptr;
    std::string input;
    // The poll set is rebuilt every round because it depends on connection: listeners until a
    // client is accepted, afterwards that connection alone. Index 0 is stdin throughout, so
    // listener i sits at index i + 1.
    while (!closed) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        if (connection)
            fds.push_back({IceConnectionNumber(connection), POLLIN, 0});
        else
            for (int i = 0; i < listenCount; ++i)
                fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            return 1;
        // A closed pipe may report POLLHUP without POLLIN; read then returns 0 and the program
        // ends.
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[64];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                return 0; // the test has gone
            // A read may end inside a command or bring several. "save\ndi" runs save and keeps
            // "di" until the rest of the line arrives.
            input.append(buffer, n);
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string command = input.substr(0, end);
                input.erase(0, end + 1);
                // Before registration any line, even an unknown one, is answered with "no-client";
                // afterwards unknown commands are ignored.
                if (!client)
                    Report("no-client");
                else if (command == "save")
                    SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
                else if (command == "die")
                    SmsDie(client);
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            if (!connection) {
                IceAcceptStatus status;
                // Accepting only starts the ICE handshake. Later rounds carry it on through
                // IceProcessMessages, which leads to NewClient and then RegisterClient. After a
                // failed accept the listeners are polled again.
                connection = IceAcceptConnection(listeners[i - 1], &status);
                if (!connection || status != IceAcceptSuccess)
                    connection = nullptr;
            } else if (IceProcessMessages(connection, nullptr, nullptr) ==
                       IceProcessMessagesIOError) {
                // The client went away without the XSMP goodbye, so "closed" is reported here
                // unless CloseConnection has already done so.
                IceCloseConnection(connection);
                connection = nullptr;
                if (!closed)
                    Report("closed");
                closed = true;
            }
        }
    }
    return 0;
}
