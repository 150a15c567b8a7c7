/*
 * Turns one in-memory XML document into calls on an XmlEventHandler through expat's
 * namespace-aware parser. Read makes a fresh parser per call and points its user data at a Session
 * on its own stack. The registered callbacks forward element starts, element ends, character data
 * and a document type declaration to the handler through that Session. Once any handler call
 * returns false, the Session stops the parser and later callbacks return without reaching the
 * handler. Read is true only when expat accepted the whole document and no handler asked to stop.
 */
#include "ExpatXmlEventReader.h"

#include <expat.h>

#include <climits>
#include <memory>
#include <new>
#include <vector>

namespace zorbit::stats {
namespace {

// Cannot occur in an XML name or namespace, so it splits expanded names
// unambiguously.
constexpr char kNamespaceSeparator = '\x01';

// Expat gives a namespaced name as namespace, separator, local name, and a name with no namespace
// without the separator, which then gets an empty namespace; "urn:a\x01item" splits into "urn:a"
// and "item".
XmlName Split(const XML_Char* name) {
  const std::string_view text(name);
  const size_t separator = text.find(kNamespaceSeparator);
  if (separator == std::string_view::npos) return {{}, text};
  return {text.substr(0, separator), text.substr(separator + 1)};
}

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Carries the handler's answers back into expat: the first false stops the
// parser, and nothing more is passed on.
struct Session {
  XML_Parser parser;
  XmlEventHandler& handler;
  bool stopped = false;
  std::vector<XmlAttribute> attributes;

  // Only the first false answer stops the parser; later answers are ignored, and XML_FALSE makes
  // the stop final rather than resumable.
  void Answer(bool carryOn) {
    if (carryOn || stopped) return;
    stopped = true;
    XML_StopParser(parser, XML_FALSE);
  }
};

}  // namespace

bool ExpatXmlEventReader::Read(std::string_view document, XmlEventHandler& handler) {
  // expat takes the length as an int.
  if (document.size() > INT_MAX) return false;
  const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator));
  if (!parser) return false;
  // The session must outlive XML_Parse below, since every callback reaches it through the user
  // data set next.
  Session session{parser.get(), handler, false, {}};
  XML_SetUserData(parser.get(), &session);
  XML_SetElementHandler(
      parser.get(),
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& self = *static_cast<Session*>(data);
        if (self.stopped) return;
        self.attributes.clear();
        // Expat passes attributes as a null-terminated array of name, value pairs; the vector is
        // cleared and reused, so each StartElement sees only its own element's attributes.
        for (; attributes[0]; attributes += 2) self.attributes.push_back({Split(attributes[0]), attributes[1]});
        self.Answer(self.handler.StartElement(Split(name), self.attributes));
      },
      [](void* data, const XML_Char*) {
        auto& self = *static_cast<Session*>(data);
        if (!self.stopped) self.Answer(self.handler.EndElement());
      });
  XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
    auto& self = *static_cast<Session*>(data);
    if (!self.stopped) self.Answer(self.handler.Characters({text, static_cast<size_t>(length)}));
  });
  XML_SetStartDoctypeDeclHandler(parser.get(),
                                 [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                                   auto& self = *static_cast<Session*>(data);
                                   if (!self.stopped) self.Answer(self.handler.DocumentType());
                                 });
  // The whole document goes in one call marked final, so expat reports every event before this
  // returns.
  const bool parsed =
      XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
  return parsed && !session.stopped;
}

std::unique_ptr<XmlEventReader> CreateXmlEventReader() {
  // With nothrow new a failed allocation yields an empty pointer instead of an exception, so
  // callers must check the result.
  return std::unique_ptr<XmlEventReader>(new (std::nothrow) ExpatXmlEventReader);
}

}  // namespace zorbit::stats
