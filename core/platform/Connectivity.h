#pragma once

#include <string_view>

// Whether the network is there; each platform folder defines these.
namespace zorbit::platform {

// Whether the server of `url` can be reached at all: for a loopback server
// (127.0.0.0/8, ::1, localhost) that loopback is up, for any other that the
// machine is connected to a network.
bool IsConnectedTo(std::string_view url);

}  // namespace zorbit::platform
