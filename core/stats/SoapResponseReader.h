#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "SoapTypes.h"
#include "XmlEventReader.h"

namespace zorbit::stats {

// Reads SOAP 1.1 response bodies from the events of an XML reader. A
// document type declaration is refused outright (SOAP forbids it, and
// entity expansion is the usual bomb), and so is nesting deeper than any
// real response needs.
class SoapResponseReader {
 public:
  // resultElement: the one child accepted inside the response wrapper,
  // matched by its local name alone.
  SoapResponseReader(XmlEventReader& xml, std::string resultElement);

  // A status-200 body. True when it is a well-formed envelope whose body's
  // one child holds at most one result element and nothing else, and no
  // header entry must be understood; then Result() is its UTF-8 text, or
  // nothing when it is nil or absent.
  bool ReadResponse(std::string_view body);
  const std::optional<std::string>& Result() const { return m_result; }

  // A status-500 body. True when it carries a Fault, which Fault() then
  // holds.
  bool ReadFault(std::string_view body);
  const SoapFault& Fault() const { return m_fault; }

 private:
  class Parse;

  XmlEventReader& m_xml;
  std::string m_resultElement;
  std::optional<std::string> m_result;
  SoapFault m_fault;
};

}  // namespace zorbit::stats
