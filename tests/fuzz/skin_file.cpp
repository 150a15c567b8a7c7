// A skin file from the program directory: it applies whole, with every value
// in its range, or not at all.
#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"
#include "skin/SkinFile.h"

using namespace zorbit::skin;

namespace {
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

bool Valid(const CSkinObject& object) {
  for (const QColor& color : {object.captionColor, object.captionTextColor, object.borderColor,
                              object.buttonHoverColor, object.closeHoverColor, object.buttonColor,
                              object.buttonTextColor})
    if (!color.isValid() || color.alpha() != 255) return false;
  return InRange(object.captionHeight, 16, 96) && InRange(object.borderWidth, 1, 16) &&
         InRange(object.titlePointSize, 6, 32);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  CSkinFile skin;
  const bool loaded = skin.Parse(content);
  FUZZ_CHECK(loaded == skin.IsLoaded());
  if (size > CSkinFile::kMaxFileSize) FUZZ_CHECK(!loaded);
  if (!loaded) {
    FUZZ_CHECK(!skin.Object(QStringLiteral("window")));
    return 0;
  }
  FUZZ_CHECK(content.contains("ZORBIT-SKIN 1"));
  // Every object the file names, read as the text it is.
  for (const QString& line : QString::fromUtf8(content).split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']'))) continue;
    const auto object = skin.Object(trimmed.mid(1, trimmed.size() - 2).trimmed());
    FUZZ_CHECK(object && Valid(*object));
  }
  return 0;
}
