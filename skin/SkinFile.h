#pragma once

#include <QColor>
#include <QString>
#include <map>
#include <optional>

namespace zorbit::skin {

// What a skin object says about a frame.
struct CSkinObject {
  int captionHeight = 30;
  int borderWidth = 4;
  int titlePointSize = 10;
  QColor captionColor{0xe6, 0xe6, 0xe6};
  QColor captionTextColor{0x20, 0x20, 0x20};
  QColor borderColor{0xa0, 0xa0, 0xa0};
  QColor buttonHoverColor{0xd0, 0xd0, 0xd0};
  QColor closeHoverColor{0xe8, 0x11, 0x23};
  QColor buttonColor{0xe6, 0xe6, 0xe6};
  QColor buttonTextColor{0x20, 0x20, 0x20};

  // The plain frame of a window whose skin is missing or unreadable.
  static CSkinObject Plain() { return {}; }
};

// Our skin file: a text file that begins with the line "ZORBIT-SKIN 1",
// then sections "[object name]" with "key = value" lines; '#' starts a
// comment line. A file that breaks any of this is refused as a whole, so a
// damaged skin never half-applies.
class CSkinFile {
 public:
  static constexpr qint64 kMaxFileSize = 64 * 1024;

  bool Load(const QString& path);
  bool Parse(const QByteArray& content);
  std::optional<CSkinObject> Object(const QString& name) const;
  bool IsLoaded() const { return m_loaded; }

 private:
  std::map<QString, CSkinObject> m_objects;
  bool m_loaded = false;
};

}  // namespace zorbit::skin
