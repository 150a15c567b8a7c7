/*
 * Reads the skin text format into named CSkinObject values. Load caps the read and hands the bytes
 * to Parse, which checks the encoding and then walks the lines: the magic line first, then
 * sections, then key = value pairs that SetValue turns into fields through ParseInt and
 * ParseColor. Parse builds a local map and replaces m_objects only at the end, so any refusal
 * leaves no objects and IsLoaded false.
 */
#include "SkinFile.h"

#include <QFile>
#include <QList>

namespace zorbit::skin {

namespace {
constexpr char kMagic[] = "ZORBIT-SKIN 1";

// Accepts only a whole decimal number in [low, high], both ends included, and leaves `out` alone
// on refusal. For caption.height (16..96), "40" sets 40 and "100" refuses.
bool ParseInt(const QString& text, int low, int high, int& out) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high) return false;
  out = value;
  return true;
}

bool ParseColor(const QString& text, QColor& out) {
  // Only #rrggbb: named colours would make the format depend on Qt's list.
  if (text.size() != 7 || text[0] != QLatin1Char('#')) return false;
  const QColor color = QColor::fromString(text);
  if (!color.isValid()) return false;
  out = color;
  return true;
}

// An unknown key returns false, which refuses the whole file rather than skipping the line.
bool SetValue(CSkinObject& object, const QString& key, const QString& value) {
  if (key == QLatin1String("caption.height")) return ParseInt(value, 16, 96, object.captionHeight);
  if (key == QLatin1String("border.width")) return ParseInt(value, 1, 16, object.borderWidth);
  if (key == QLatin1String("title.size")) return ParseInt(value, 6, 32, object.titlePointSize);
  if (key == QLatin1String("caption.color")) return ParseColor(value, object.captionColor);
  if (key == QLatin1String("caption.text")) return ParseColor(value, object.captionTextColor);
  if (key == QLatin1String("border.color")) return ParseColor(value, object.borderColor);
  if (key == QLatin1String("button.hover")) return ParseColor(value, object.buttonHoverColor);
  if (key == QLatin1String("close.hover")) return ParseColor(value, object.closeHoverColor);
  if (key == QLatin1String("button.color")) return ParseColor(value, object.buttonColor);
  if (key == QLatin1String("button.text")) return ParseColor(value, object.buttonTextColor);
  return false;
}
}  // namespace

bool CSkinFile::Load(const QString& path) {
  m_objects.clear();
  m_loaded = false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) return false;
  // Reads one byte past the limit, so a file that grew after the size check still fails Parse's
  // own size check.
  return Parse(file.read(kMaxFileSize + 1));
}

bool CSkinFile::Parse(const QByteArray& content) {
  m_objects.clear();
  m_loaded = false;
  if (content.size() > kMaxFileSize) return false;
  const QString text = QString::fromUtf8(content);
  // Invalid UTF-8 becomes replacement characters when decoded; either that or a NUL refuses the
  // file.
  if (text.contains(QChar::ReplacementCharacter) || text.contains(QChar(0))) return false;

  std::map<QString, CSkinObject> objects;
  CSkinObject* current = nullptr;
  bool sawMagic = false;
  // Lines are split on '\n' only; trimmed() also drops a trailing '\r'.
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (!sawMagic) {
      if (line != QLatin1String(kMagic)) return false;
      sawMagic = true;
      continue;
    }
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const QString name = line.mid(1, line.size() - 2).trimmed();
      // An empty or repeated section name refuses the file.
      if (name.isEmpty() || objects.count(name)) return false;
      current = &objects[name];
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // A pair before any section, or a line with no '=' or one that starts with '=', refuses the
    // file.
    if (!current || equals <= 0) return false;
    if (!SetValue(*current, line.left(equals).trimmed(), line.mid(equals + 1).trimmed())) return false;
  }
  // Content made only of blank or comment lines has no magic line and is refused.
  if (!sawMagic) return false;
  m_objects = std::move(objects);
  m_loaded = true;
  return true;
}

std::optional<CSkinObject> CSkinFile::Object(const QString& name) const {
  const auto found = m_objects.find(name);
  if (found == m_objects.end()) return std::nullopt;
  return found->second;
}

}  // namespace zorbit::skin
