#pragma once

#include <string_view>

namespace zorbit::platform {

// Connected when a network interface other than loopback is up and has an
// address. A process in a network namespace of its own sees no connection.
bool IsConnectedToNetwork();

// Whether the server of `url` can be reached at all: for a loopback server
// (127.0.0.0/8, ::1, localhost) that the loopback interface is up, for any
// other that the machine is connected to a network.
bool IsConnectedTo(std::string_view url);

// The host part of an http(s) URL, without brackets; empty when there is none.
std::string_view HostOf(std::string_view url);
bool IsLoopbackHost(std::string_view host);

}  // namespace zorbit::platform
