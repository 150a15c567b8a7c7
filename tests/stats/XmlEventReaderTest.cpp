// The platform's XML parser (expat here, XmlLite on Windows) tells the same
// events for the same document: the same table runs on every build.
#include <gtest/gtest.h>

#include "core/stats/XmlEventReader.h"

namespace {

using zorbit::stats::XmlAttribute;
using zorbit::stats::XmlName;

// Writes the events as one line; text pieces are joined, as a parser may
// split them anywhere.
class EventTrace : public zorbit::stats::XmlEventHandler {
 public:
  // A negative stopAfter never stops. With n, the n-th start or end event is refused; text does
  // not count.
  explicit EventTrace(int stopAfter = -1) : m_stopAfter(stopAfter) {}
  bool StartElement(const XmlName& name, std::span<const XmlAttribute> attributes) override {
    m_trace += "<" + Name(name);
    for (const XmlAttribute& attribute : attributes)
      m_trace += " " + Name(attribute.name) + "=" + std::string(attribute.value);
    m_trace += ">";
    return Carry();
  }
  bool EndElement() override {
    m_trace += "</>";
    return Carry();
  }
  bool Characters(std::string_view text) override {
    m_trace += text;
    return true;
  }
  // Every document type is refused, but recorded first so a trace shows it.
  bool DocumentType() override {
    m_trace += "!DOCTYPE";
    return false;
  }
  const std::string& Trace() const { return m_trace; }

 private:
  // A namespaced name prints as {ns}local, an unqualified one as its local name alone.
  static std::string Name(const XmlName& name) {
    return name.ns.empty() ? std::string(name.local) : "{" + std::string(name.ns) + "}" + std::string(name.local);
  }
  // The count drops before the test: with 2, the first event leaves 1 and continues, and the
  // second leaves 0 and stops.
  bool Carry() { return m_stopAfter < 0 || --m_stopAfter > 0; }

  int m_stopAfter;
  std::string m_trace;
};

struct DocumentCase {
  const char* name;
  std::string document;
  bool read;
  // Failing documents leave this empty, so only the return value is checked for them.
  std::string trace;  // empty: not compared (the reading failed part-way)
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class XmlEventReaderTest : public testing::TestWithParam<DocumentCase> {};

TEST_P(XmlEventReaderTest, ToldTheSameEvents) {
  const auto reader = zorbit::stats::CreateXmlEventReader();
  ASSERT_TRUE(reader);
  EventTrace trace;
  EXPECT_EQ(reader->Read(GetParam().document, trace), GetParam().read);
  if (!GetParam().trace.empty()) EXPECT_EQ(trace.Trace(), GetParam().trace);
}

// The UTF-16 document is built with an explicit length of 18 because its bytes contain NULs, and é
// must come out as UTF-8. The document type case must fail before its entity is used.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlEventReaderTest,
    testing::Values(
        DocumentCase{"NamespacesResolvedAndDeclarationsNotAttributes",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<s:E xmlns:s=\"urn:s\" xmlns=\"urn:d\" s:a=\"1\" b=\"2\"><C/><s:D>x</s:D></s:E>",
                     true, "<{urn:s}E {urn:s}a=1 b=2><{urn:d}C></><{urn:s}D>x</></>"},
        DocumentCase{"EntitiesCdataAndWhitespaceAreText",
                     "<r>a&amp;b&#x4E2D;<![CDATA[<c>]]> \n </r>", true, "<r>a&b\xE4\xB8\xAD<c> \n </>"},
        DocumentCase{"CommentsAndInstructionsAreSkipped", "<!--x--><r><?p q?>t<!--y--></r>\n", true, "<r>t</>"},
        DocumentCase{"Utf16WithByteOrderMark", std::string("\xFF\xFE<\0r\0>\0\xE9\0<\0/\0r\0>\0", 18), true,
                     "<r>\xC3\xA9</>"},
        DocumentCase{"DocumentTypeRefused", "<!DOCTYPE r [<!ENTITY e \"boom\">]><r>&e;</r>", false, ""},
        DocumentCase{"UnboundPrefix", "<p:r/>", false, ""},
        DocumentCase{"UnclosedElement", "<r><a></r>", false, ""},
        DocumentCase{"Empty", "", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// stopAfter 2 refuses the start of a, so the trace ends there, and the refusal makes Read return
// false even though the document is well formed.
TEST(XmlEventReaderStopTest, HandlerFalseEndsTheReadingAsFailed) {
  const auto reader = zorbit::stats::CreateXmlEventReader();
  ASSERT_TRUE(reader);
  EventTrace trace(2);
  EXPECT_FALSE(reader->Read("<r><a/><b/></r>", trace));
  EXPECT_EQ(trace.Trace(), "<r><a>");
}

}  // namespace
