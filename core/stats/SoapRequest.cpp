/*
 * Builds the outgoing bytes of a SOAP call. WriteRequestBody wraps the named values in an
 * envelope, escaping each one through AppendEscapedText. WriteHttpRequest puts that body behind
 * fixed header lines. Both return nothing when a setting holds a character that could break the
 * attribute or line it is placed in.
 */
#include "SoapRequest.h"

#include <algorithm>
#include <cstdio>

namespace zorbit::stats {
namespace {

constexpr std::string_view kEnvelopeStart =
    "<soap:Envelope"
    " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<soap:Body>";
constexpr std::string_view kEnvelopeEnd = "</soap:Body></soap:Envelope>";

// The buffer holds the longest reference, "&#x" plus six digits and ';', with its NUL.
void AppendReference(std::string& out, const char* format, unsigned codePoint) {
  char reference[16];
  const int length = std::snprintf(reference, sizeof reference, format, codePoint);
  out.append(reference, static_cast<size_t>(length));
}

bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

// Settings are our own, but a quote, a markup character or a control
// character in one would change the message's structure.
bool IsSafeValue(std::string_view value, std::string_view forbidden) {
  // An empty value passes. Tabs, line breaks and non-ASCII bytes refuse the value, as does any
  // character in forbidden.
  return std::all_of(value.begin(), value.end(), [&](char c) {
    return IsPrintableAscii(c) && forbidden.find(c) == std::string_view::npos;
  });
}

}  // namespace

void AppendEscapedText(std::string& out, std::u16string_view value) {
  value = value.substr(0, value.find(u'\0'));
  for (size_t i = 0; i < value.size(); ++i) {
    const char16_t unit = value[i];
    if (unit == u'&') {
      out += "&amp;";
    } else if (unit == u'<') {
      out += "&lt;";
    } else if (unit == u'>') {
      out += "&gt;";
    } else if (unit >= 0x20 && unit <= 0x7E) {
      out += static_cast<char>(unit);
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
               value[i + 1] <= 0xDFFF) {
      const unsigned codePoint = 0x10000u + ((unit - 0xD800u) << 10) + (value[i + 1] - 0xDC00u);
      AppendReference(out, "&#x%06X;", codePoint);
      ++i;
    } else {
      // Control characters, DEL and other non-ASCII units become four-digit references; a tab
      // becomes "&#x0009;".
      AppendReference(out, "&#x%04X;", unit);
    }
  }
}

std::optional<std::string> WriteRequestBody(std::string_view namespaceUri, std::string_view operation,
                                            const std::vector<SoapElement>& elements) {
  if (!IsSafeValue(namespaceUri, "\"<>&")) return std::nullopt;
  std::string body;
  body.reserve(512);
  body += kEnvelopeStart;
  body.append("<").append(operation).append(" xmlns=\"").append(namespaceUri).append("\">");
  for (const auto& [name, value] : elements) {
    // A missing value becomes an empty element with xsi:nil. An empty string, by contrast, gives
    // an open and a close tag with nothing between them.
    if (!value) {
      body.append("<").append(name).append(" xsi:nil=\"1\"/>");
      continue;
    }
    body.append("<").append(name).append(">");
    AppendEscapedText(body, *value);
    body.append("</").append(name).append(">");
  }
  body.append("</").append(operation).append(">");
  body += kEnvelopeEnd;
  return body;
}

std::optional<std::string> WriteHttpRequest(std::string_view path, std::string_view host,
                                            std::string_view soapAction, std::string_view body) {
  // A space in the path would split the request line. Refusing ':' and '/' in the host keeps the
  // Host line to a bare host without a port.
  if (!IsSafeValue(path, " ") || !IsSafeValue(host, " :/") || host.empty() ||
      !IsSafeValue(soapAction, "\""))
    return std::nullopt;
  std::string request;
  request.reserve(256 + body.size());
  request.append("POST ").append(path).append(" HTTP/1.1\r\n");
  // Content-Length counts body bytes; the escaped body is ASCII, so bytes and characters agree.
  request.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  request.append("Content-Type: text/xml; charset=utf-8\r\n");
  request.append("SOAPAction: \"").append(soapAction).append("\"\r\n");
  request.append("Accept: text/xml\r\n");
  request.append("Host: ").append(host).append("\r\n");
  request.append("User-Agent: Microsoft-ATL-Native/9.00\r\n");
  request.append("\r\n");
  request.append(body);
  return request;
}

}  // namespace zorbit::stats
