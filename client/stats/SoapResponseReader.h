#pragma once

#include <string>
#include <string_view>

#include "SoapTypes.h"

namespace LoginService {

// Reads SOAP 1.1 response bodies with expat's SAX interface. A document
// type declaration is refused outright (SOAP forbids it, and entity
// expansion is the usual bomb), and so is nesting deeper than any real
// response needs.
class SoapResponseReader {
 public:
  // resultElement: the one child accepted inside the response wrapper,
  // matched by its local name alone.
  explicit SoapResponseReader(std::string resultElement);

  // A status-200 body. True when it is a well-formed envelope whose body's
  // first child holds at most one result element and nothing else, and no
  // header entry must be understood; then Result() is its text, or no
  // string when it is nil or absent.
  bool ReadResponse(std::string_view body);
  const SoapString& Result() const { return m_result; }

  // A status-500 body. True when it carries a Fault, which Fault() then
  // holds.
  bool ReadFault(std::string_view body);
  const SoapFault& Fault() const { return m_fault; }

 private:
  struct Parse;

  std::string m_resultElement;
  SoapString m_result;
  SoapFault m_fault;
};

}  // namespace LoginService
