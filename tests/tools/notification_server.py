"""A minimal freedesktop notification server for the tests, on the session bus named by
DBUS_SESSION_BUS_ADDRESS. It prints each notification as one JSON line on stdout, and on SIGUSR1
invokes the first action of the latest one, as a click on its button would."""

import json
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.last = None
        self.next_id = 1

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        notice_id = self.next_id
        self.next_id += 1
        self.last = (notice_id, [str(a) for a in actions])
        print(json.dumps({"id": notice_id, "app_name": str(app_name), "app_icon": str(app_icon),
                          "summary": str(summary), "body": str(body),
                          "actions": [str(a) for a in actions],
                          "desktop_entry": str(hints.get("desktop-entry", ""))}), flush=True)
        return notice_id

    @dbus.service.method(INTERFACE, out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(INTERFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("test-notifications", "tessora-tests", "1", "1.2")

    @dbus.service.method(INTERFACE, in_signature="u")
    def CloseNotification(self, notice_id):
        self.NotificationClosed(notice_id, 3)

    @dbus.service.signal(INTERFACE, signature="us")
    def ActionInvoked(self, notice_id, action_key):
        pass

    @dbus.service.signal(INTERFACE, signature="uu")
    def NotificationClosed(self, notice_id, reason):
        pass

    def invoke_latest(self):
        if self.last and self.last[1]:
            self.ActionInvoked(self.last[0], self.last[1][0])
            self.NotificationClosed(self.last[0], 2)
        return True


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    server = Server(bus)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, server.invoke_latest)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
    print(json.dumps({"ready": name.get_name()}), flush=True)
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
