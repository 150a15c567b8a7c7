/*
 * Parses SOAP 1.1 response bodies with expat into either a result text or a fault. ReadResponse
 * and ReadFault each build a Parse, which runs one expat pass and keeps a stack of Frame values
 * saying where in the envelope the parser stands. Each element start is checked against the frame
 * on top, and anything out of place calls Fail, which stops the parser. Run succeeds only when
 * expat finished, nothing failed, a Body was seen and, when reading a response, a wrapper was
 * seen. A read that fails leaves the previous Result and Fault untouched.
 */
#include "SoapResponseReader.h"

#include <expat.h>

#include <climits>
#include <memory>
#include <vector>

#include "platform/TextConversion.h"

namespace LoginService {
namespace {

// Cannot occur in an XML name or namespace, so it splits expanded names
// unambiguously.
constexpr char kNamespaceSeparator = '\x01';
// Matched byte for byte against the namespace part expat reports, so a prefix never matters, only
// the URI it is bound to.
constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
// A response is a handful of levels deep; header entries and fault details
// get some room of their own.
constexpr size_t kMaxDepth = 64;

struct ExpandedName {
  std::string_view ns;
  std::string_view local;
};

ExpandedName Split(const XML_Char* name) {
  const std::string_view text(name);
  const size_t separator = text.find(kNamespaceSeparator);
  if (separator == std::string_view::npos) return {{}, text};
  return {text.substr(0, separator), text.substr(separator + 1)};
}

// Both parts must match; an unqualified name has an empty namespace and so never matches these two
// SOAP namespaces.
bool Is(const ExpandedName& name, std::string_view ns, std::string_view local) {
  return name.ns == ns && name.local == local;
}

const XML_Char* FindAttribute(const XML_Char** attributes, std::string_view ns, std::string_view local) {
  for (; attributes[0]; attributes += 2) {
    if (Is(Split(attributes[0]), ns, local)) return attributes[1];
  }
  return nullptr;
}

// A missing attribute is false, and so are "0" and "false"; every other value, such as "true", "1"
// or even "yes", counts as true.
bool IsTrue(const XML_Char* value) {
  return value && std::string_view(value) != "0" && std::string_view(value) != "false";
}

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

struct SoapResponseReader::Parse {
  enum class Mode { Response, Fault };
  enum class Frame { Envelope, Header, Body, Wrapper, Result, Skip, Fault, FaultText };

  // resultElement is held by reference, so a Parse must not outlive the reader's string; both
  // readers make it a local of the call.
  Parse(Mode parseMode, const std::string& result) : mode(parseMode), resultElement(result) {}

  bool Run(std::string_view body) {
    if (body.size() > INT_MAX) return false;
    parser.reset(XML_ParserCreateNS(nullptr, kNamespaceSeparator));
    if (!parser) return false;
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(
        parser.get(),
        [](void* self, const XML_Char* name, const XML_Char** attributes) {
          static_cast<Parse*>(self)->Start(name, attributes);
        },
        [](void* self, const XML_Char*) { static_cast<Parse*>(self)->End(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* self, const XML_Char* text, int length) {
      static_cast<Parse*>(self)->Text(text, length);
    });
    XML_SetStartDoctypeDeclHandler(
        parser.get(), [](void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
          static_cast<Parse*>(self)->Fail();
        });
    const bool parsed =
        XML_Parse(parser.get(), body.data(), static_cast<int>(body.size()), XML_TRUE) == XML_STATUS_OK;
    // A fault body needs no wrapper, but ReadFault still demands a Fault element.
    return parsed && !failed && sawBody && (mode == Mode::Fault || sawWrapper);
  }

  // Calling Fail again does nothing; callbacks expat still delivers after the stop return at once
  // on failed.
  void Fail() {
    if (failed) return;
    failed = true;
    XML_StopParser(parser.get(), XML_FALSE);
  }

  void Start(const XML_Char* rawName, const XML_Char** attributes) {
    if (failed) return;
    // Sixty-four open frames are allowed; the start of a sixty-fifth level fails the parse.
    if (stack.size() >= kMaxDepth) return Fail();
    const ExpandedName name = Split(rawName);
    // The document element must be the SOAP Envelope, whatever its prefix.
    if (stack.empty()) {
      if (!Is(name, kEnvelopeNamespace, "Envelope")) return Fail();
      return stack.push_back(Frame::Envelope);
    }
    switch (stack.back()) {
      case Frame::Envelope:
        // Header is accepted once and only before Body, and Body only once; any other child of
        // Envelope, including a Header after Body, fails.
        if (Is(name, kEnvelopeNamespace, "Header") && !sawHeader && !sawBody) {
          sawHeader = true;
          return stack.push_back(Frame::Header);
        }
        if (Is(name, kEnvelopeNamespace, "Body") && !sawBody) {
          sawBody = true;
          return stack.push_back(Frame::Body);
        }
        return Fail();
      case Frame::Header:
        // A header entry whose mustUnderstand is true fails the parse, since nothing here
        // processes header entries; any other entry is skipped with everything inside it.
        if (IsTrue(FindAttribute(attributes, kEnvelopeNamespace, "mustUnderstand"))) return Fail();
        return stack.push_back(Frame::Skip);
      case Frame::Body:
        // Body may have only one child element, whatever follows it.
        if (sawWrapper) return Fail();
        sawWrapper = true;
        // In response mode the wrapper is accepted under any name; in fault mode only an envelope
        // Fault is read, and any other first child is skipped.
        if (mode == Mode::Response) return stack.push_back(Frame::Wrapper);
        if (Is(name, kEnvelopeNamespace, "Fault")) {
          sawFault = true;
          return stack.push_back(Frame::Fault);
        }
        return stack.push_back(Frame::Skip);
      case Frame::Wrapper:
        // The wrapper may hold just one element, matched by local name in any namespace; its nil
        // flag is remembered for the check on its end.
        if (name.local != resultElement || sawResult) return Fail();
        sawResult = true;
        resultNil = IsTrue(FindAttribute(attributes, kInstanceNamespace, "nil"));
        return stack.push_back(Frame::Result);
      case Frame::Result:
        // The result may hold text only, never a child element.
        return Fail();
      case Frame::Fault:
        // Fault children are matched by local name alone; the known three get their text
        // collected, any other is skipped, and a detail is only noted.
        faultText = name.local == "faultcode"     ? &fault.code
                    : name.local == "faultstring" ? &fault.string
                    : name.local == "faultactor"  ? &fault.actor
                                                  : nullptr;
        if (name.local == "detail") fault.hasDetail = true;
        return stack.push_back(faultText ? Frame::FaultText : Frame::Skip);
      case Frame::FaultText:
      case Frame::Skip:
        return stack.push_back(Frame::Skip);
    }
  }

  void End() {
    if (failed || stack.empty()) return;
    const Frame frame = stack.back();
    stack.pop_back();
    // A result marked nil must be empty, and whitespace counts as text: <r xsi:nil="true"> </r>
    // fails.
    if (frame == Frame::Result && resultNil && !resultText.empty()) Fail();
  }

  void Text(const XML_Char* text, int length) {
    if (failed || stack.empty()) return;
    // Expat can split one run of text over several calls, so text is appended; text outside the
    // result or a fault field is dropped.
    if (stack.back() == Frame::Result) resultText.append(text, static_cast<size_t>(length));
    if (stack.back() == Frame::FaultText && faultText) faultText->append(text, static_cast<size_t>(length));
  }

  const Mode mode;
  const std::string& resultElement;
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser;
  std::vector<Frame> stack;
  bool failed = false;
  bool sawHeader = false;
  bool sawBody = false;
  bool sawWrapper = false;
  bool sawResult = false;
  bool resultNil = false;
  bool sawFault = false;
  std::string resultText;
  SoapFault fault;
  // Points into fault, at the field whose element is open, or is null.
  std::string* faultText = nullptr;
};

SoapResponseReader::SoapResponseReader(std::string resultElement)
    : m_resultElement(std::move(resultElement)) {}

bool SoapResponseReader::ReadResponse(std::string_view body) {
  Parse parse(Parse::Mode::Response, m_resultElement);
  if (!parse.Run(body)) return false;
  // A present result that is not nil is converted from UTF-8, so an empty <r/> gives an empty
  // string, while a nil or absent one gives no string.
  if (parse.sawResult && !parse.resultNil)
    m_result = zorbit::platform::Utf8ToUtf16(parse.resultText);
  else
    m_result.reset();
  return true;
}

bool SoapResponseReader::ReadFault(std::string_view body) {
  Parse parse(Parse::Mode::Fault, m_resultElement);
  // A well-formed fault body whose Body holds no Fault element is refused.
  if (!parse.Run(body) || !parse.sawFault) return false;
  m_fault = std::move(parse.fault);
  return true;
}

}  // namespace LoginService
