#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/update/Internet.h"

// Transfers through libcurl: InternetOpen gives a handle whose requests are
// curl easy handles driven by a multi handle of their own.
namespace zorbit::platform {

using update::BodyLimit;
using update::CUrlRequest;
using update::ProgressSink;

// Percent-escapes unsafe characters and spaces and removes dot segments;
// whatever follows the first '?' or '#' is left alone. None when the result
// does not fit 1023 bytes or the URL cannot be parsed.
std::optional<std::string> CanonicalizeUrl(std::string_view url);

// Downloads into a new file at path (truncated when there), which is removed
// again when the download fails.
bool DownloadToFile(CUrlRequest& request, const std::string& path, BodyLimit limit = {},
                    ProgressSink* progress = nullptr);

}  // namespace zorbit::platform
