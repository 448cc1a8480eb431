#pragma once

// Keeps the process from starting a session bus of its own. Without an address, and without the
// user's bus at its standard place ($XDG_RUNTIME_DIR/bus, which the bus library finds by itself),
// the bus library would start one for the display (dbus-launch) that outlives the program. The
// address is then set to one that never connects: no bus, so no notifications. Call before the
// toolkit starts.
void KeepSessionBusFromAutolaunching();
