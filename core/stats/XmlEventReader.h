#pragma once

#include <memory>
#include <span>
#include <string_view>

namespace zorbit::stats {

// An element or attribute name with its namespace resolved: `ns` is empty
// for a name in no namespace.
struct XmlName {
  std::string_view ns;
  std::string_view local;

  bool Is(std::string_view otherNs, std::string_view otherLocal) const {
    return ns == otherNs && local == otherLocal;
  }
};

struct XmlAttribute {
  XmlName name;
  std::string_view value;
};

// What a reader of one document is told, in document order. Each call
// returns false to stop the reading; texts live only during the call.
class XmlEventHandler {
 public:
  virtual ~XmlEventHandler() = default;

  virtual bool StartElement(const XmlName& name, std::span<const XmlAttribute> attributes) = 0;
  virtual bool EndElement() = 0;
  // Character data of the current element, entities already replaced; one
  // text may arrive in several pieces.
  virtual bool Characters(std::string_view text) = 0;
  // A document type declaration begins. Told before any of its entities is
  // declared or expanded, so a handler that returns false is never exposed
  // to them.
  virtual bool DocumentType() = 0;
};

// Parses one UTF-8 (or self-declared) XML document with namespaces and
// feeds its events to a handler. Each platform has its own parser behind
// this; the rules of what a document must hold live in the handler.
class XmlEventReader {
 public:
  virtual ~XmlEventReader() = default;

  // True when the document was well-formed and the handler never stopped
  // the reading.
  virtual bool Read(std::string_view document, XmlEventHandler& handler) = 0;
};

// The platform's parser; nothing when it cannot be made. Defined by the one
// adapter that the build links.
std::unique_ptr<XmlEventReader> CreateXmlEventReader();

}  // namespace zorbit::stats
