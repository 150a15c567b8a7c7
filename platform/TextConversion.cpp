/*
 * Converts between UTF-8 and UTF-16 through QString. The view's length is passed explicitly, so
 * embedded NUL characters are kept instead of ending the text.
 */
#include "TextConversion.h"

#include <QString>

namespace zorbit::platform {

std::u16string Utf8ToUtf16(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
}

std::string Utf16ToUtf8(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()))
      .toStdString();
}

}  // namespace zorbit::platform
