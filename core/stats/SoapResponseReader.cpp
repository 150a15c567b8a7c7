/*
 * Checks a SOAP response body against a fixed shape while an XmlEventReader streams it. Each
 * ReadResponse or ReadFault call makes a fresh Parse handler. The handler keeps a stack of frames
 * that mirrors the open elements and stops the read at the first element out of place. The
 * collected result text or fault fields are moved into the reader only after a successful read, so
 * a failed read leaves the previous Result or Fault as they were.
 */
#include "SoapResponseReader.h"

#include <vector>

namespace zorbit::stats {
namespace {

constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
// A response is a handful of levels deep; header entries and fault details
// get some room of their own.
constexpr size_t kMaxDepth = 64;

const std::string_view* FindAttribute(std::span<const XmlAttribute> attributes, std::string_view ns,
                                      std::string_view local) {
  for (const XmlAttribute& attribute : attributes) {
    if (attribute.name.Is(ns, local)) return &attribute.value;
  }
  return nullptr;
}

// An absent attribute counts as false; any value other than "0" or "false", such as "1" or "true",
// counts as true.
bool IsTrue(const std::string_view* value) { return value && *value != "0" && *value != "false"; }

}  // namespace

// The rules of one body, applied event by event; the first broken rule
// stops the reading.
class SoapResponseReader::Parse : public XmlEventHandler {
 public:
  enum class Mode { Response, Fault };
  enum class Frame { Envelope, Header, Body, Wrapper, Result, Skip, Fault, FaultText };

  Parse(Mode parseMode, const std::string& result) : mode(parseMode), resultElement(result) {}

  bool Run(XmlEventReader& xml, std::string_view body) {
    // A response needs both a Body and its one child. A fault read needs only the Body here, and
    // ReadFault then checks for the Fault itself.
    return xml.Read(body, *this) && sawBody && (mode == Mode::Fault || sawWrapper);
  }

  bool DocumentType() override { return false; }

  bool StartElement(const XmlName& name, std::span<const XmlAttribute> attributes) override {
    // With 64 frames open, a 65th element is refused.
    if (stack.size() >= kMaxDepth) return false;
    if (stack.empty()) {
      if (!name.Is(kEnvelopeNamespace, "Envelope")) return false;
      return Push(Frame::Envelope);
    }
    switch (stack.back()) {
      case Frame::Envelope:
        // A Header is accepted only once and only before the Body.
        if (name.Is(kEnvelopeNamespace, "Header") && !sawHeader && !sawBody) {
          sawHeader = true;
          return Push(Frame::Header);
        }
        if (name.Is(kEnvelopeNamespace, "Body") && !sawBody) {
          sawBody = true;
          return Push(Frame::Body);
        }
        return false;
      case Frame::Header:
        // A header entry that must be understood is refused; other entries are skipped with all
        // their content.
        if (IsTrue(FindAttribute(attributes, kEnvelopeNamespace, "mustUnderstand"))) return false;
        return Push(Frame::Skip);
      case Frame::Body:
        if (sawWrapper) return false;
        sawWrapper = true;
        // In response mode the wrapper's own name is not checked. In fault mode, a first child
        // other than Fault is skipped and leaves sawFault false.
        if (mode == Mode::Response) return Push(Frame::Wrapper);
        if (name.Is(kEnvelopeNamespace, "Fault")) {
          sawFault = true;
          return Push(Frame::Fault);
        }
        return Push(Frame::Skip);
      case Frame::Wrapper:
        // The result is matched by local name alone and may appear at most once; any other child
        // of the wrapper refuses the body.
        if (name.local != resultElement || sawResult) return false;
        sawResult = true;
        resultNil = IsTrue(FindAttribute(attributes, kInstanceNamespace, "nil"));
        return Push(Frame::Result);
      case Frame::Result:
        return false;
      case Frame::Fault:
        // A repeated faultcode, faultstring or faultactor appends its text to the same field. The
        // content of detail is skipped.
        faultText = name.local == "faultcode"     ? &fault.code
                    : name.local == "faultstring" ? &fault.string
                    : name.local == "faultactor"  ? &fault.actor
                                                  : nullptr;
        if (name.local == "detail") fault.hasDetail = true;
        return Push(faultText ? Frame::FaultText : Frame::Skip);
      case Frame::FaultText:
      case Frame::Skip:
        return Push(Frame::Skip);
    }
    return false;
  }

  bool EndElement() override {
    if (stack.empty()) return false;
    const Frame frame = stack.back();
    stack.pop_back();
    // A result marked nil that still received text refuses the body.
    return !(frame == Frame::Result && resultNil && !resultText.empty());
  }

  bool Characters(std::string_view text) override {
    // Text outside any element is accepted and ignored, and text in frames other than Result and
    // FaultText is dropped.
    if (stack.empty()) return true;
    if (stack.back() == Frame::Result) resultText.append(text);
    if (stack.back() == Frame::FaultText && faultText) faultText->append(text);
    return true;
  }

  bool Push(Frame frame) {
    stack.push_back(frame);
    return true;
  }

  const Mode mode;
  const std::string& resultElement;
  std::vector<Frame> stack;
  bool sawHeader = false;
  bool sawBody = false;
  bool sawWrapper = false;
  bool sawResult = false;
  bool resultNil = false;
  bool sawFault = false;
  std::string resultText;
  SoapFault fault;
  std::string* faultText = nullptr;
};

SoapResponseReader::SoapResponseReader(XmlEventReader& xml, std::string resultElement)
    : m_xml(xml), m_resultElement(std::move(resultElement)) {}

bool SoapResponseReader::ReadResponse(std::string_view body) {
  Parse parse(Parse::Mode::Response, m_resultElement);
  if (!parse.Run(m_xml, body)) return false;
  // An absent or nil result clears m_result, so Result() then holds nothing.
  if (parse.sawResult && !parse.resultNil)
    m_result = std::move(parse.resultText);
  else
    m_result.reset();
  return true;
}

bool SoapResponseReader::ReadFault(std::string_view body) {
  Parse parse(Parse::Mode::Fault, m_resultElement);
  if (!parse.Run(m_xml, body) || !parse.sawFault) return false;
  m_fault = std::move(parse.fault);
  return true;
}

}  // namespace zorbit::stats
