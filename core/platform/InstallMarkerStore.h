#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorbit::platform {

enum class MarkerKeyDisposition { CreatedNew, OpenedExisting };

// The per-user store of install markers. A key is a directory below the
// store's root, a value a file in it holding the value's bytes. A key is
// made with one mkdir, so of two starts racing for it exactly one is told
// it created the key.
class InstallMarkerStore {
 public:
  // root: the store's directory; made with its parents when a key is created.
  explicit InstallMarkerStore(std::string root);

  // $XDG_STATE_HOME/zorbit/ (default ~/.local/state/zorbit/), with the
  // trailing '/'; empty when neither that nor a home directory is known.
  static std::string DefaultRoot();

  const std::string& Root() const { return m_root; }

  // Creates the key or opens the one already there; nothing when neither
  // is possible (the store cannot be written, or the name is taken by
  // something that is not a key).
  std::optional<MarkerKeyDisposition> CreateKey(std::string_view key) const;

  // Replaces a value of an existing key; a reader sees the old or the new
  // data, never a part.
  bool SetValue(std::string_view key, std::string_view name, std::string_view data) const;

  // The value's bytes; nothing when the key or the value is missing.
  std::optional<std::string> QueryValue(std::string_view key, std::string_view name) const;

 private:
  std::string PathOf(std::string_view key) const;

  std::string m_root;
};

}  // namespace zorbit::platform
