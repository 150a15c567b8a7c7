#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SoapTypes.h"

namespace zorbit::stats {

// One request element: its name and its value.
using SoapElement = std::pair<std::string_view, const SoapString&>;

// Appends a value as element text: taken up to its first NUL, markup
// characters and everything outside printable ASCII as character
// references, so the result is pure ASCII.
void AppendEscapedText(std::string& out, std::u16string_view value);

// The SOAP 1.1 envelope of a document/literal wrapped request, without
// header and without any whitespace between tags. Nothing when the
// namespace cannot stand in an attribute as it is.
std::optional<std::string> WriteRequestBody(std::string_view namespaceUri, std::string_view operation,
                                            const std::vector<SoapElement>& elements);

// The HTTP request with exactly the service's header lines, in their order.
// Nothing when a value would break its line.
std::optional<std::string> WriteHttpRequest(std::string_view path, std::string_view host,
                                            std::string_view soapAction, std::string_view body);

}  // namespace zorbit::stats
