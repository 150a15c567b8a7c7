#pragma once

#include <boost/asio/ip/address.hpp>

#include <string>
#include <string_view>

// Whether a server is this machine; header-only, so every platform's
// connectivity check applies the same rule without linking the core.
namespace zorbit::update {

// The host part of an http(s) URL, without brackets; empty when there is none.
inline std::string_view HostOfUrl(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with('[')) {
    const auto close = rest.find(']');
    return close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
  }
  return rest.substr(0, rest.find(':'));
}

// "localhost", 127.0.0.0/8 or ::1.
inline bool IsLoopbackUrl(std::string_view url) {
  const std::string_view host = HostOfUrl(url);
  if (host == "localhost") return true;
  boost::system::error_code error;
  const auto address = boost::asio::ip::make_address(std::string(host), error);
  return !error && address.is_loopback();
}

}  // namespace zorbit::update
