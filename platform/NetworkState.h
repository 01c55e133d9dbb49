#pragma once

namespace vigilo::platform {

// The counterpart of asking the system whether it is connected to the
// internet: some network interface other than loopback is up and running
// with an address.
bool internetConnected();

} // namespace vigilo::platform
