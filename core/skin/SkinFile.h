#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zorbit::skin {

// The skin file Skin\kvrWin.smf, read the same by every front end: a UTF-8
// text file that begins with the line "ZORBIT-SKIN 1", then sections
// "[object name]" with "key = value" lines; '#' starts a comment line. A
// file that breaks any of this is refused as a whole, so a damaged skin
// never half-applies. Colours are #rrggbb, so no toolkit's names count.
struct SkinColor {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const SkinColor&) const = default;
};

// What a skin object says about a frame.
struct CSkinObject {
  int captionHeight = 30;
  int borderWidth = 4;
  int titlePointSize = 10;
  SkinColor captionColor{0xe6, 0xe6, 0xe6};
  SkinColor captionTextColor{0x20, 0x20, 0x20};
  SkinColor borderColor{0xa0, 0xa0, 0xa0};
  SkinColor buttonHoverColor{0xd0, 0xd0, 0xd0};
  SkinColor closeHoverColor{0xe8, 0x11, 0x23};
  SkinColor buttonColor{0xe6, 0xe6, 0xe6};
  SkinColor buttonTextColor{0x20, 0x20, 0x20};

  // The plain frame of a window whose skin is missing or unreadable.
  static CSkinObject Plain() { return {}; }
};

class CSkinFile {
 public:
  static constexpr std::size_t kMaxFileSize = 64 * 1024;

  // path in UTF-8.
  bool Load(const std::string& path);
  bool Parse(std::string_view content);
  std::optional<CSkinObject> Object(const std::string& name) const;
  bool IsLoaded() const { return m_loaded; }

 private:
  std::map<std::string, CSkinObject> m_objects;
  bool m_loaded = false;
};

}  // namespace zorbit::skin
