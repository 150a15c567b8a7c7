#pragma once

namespace zorbit::platform {

// Connected when a network interface other than loopback is up and has an
// address. A process in a network namespace of its own sees no connection.
bool IsConnectedToNetwork();

}  // namespace zorbit::platform
