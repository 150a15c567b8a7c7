// The response rules on their own, fed by a scripted event source instead
// of a parser: what any platform's XML reader must lead to.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/stats/SoapResponseReader.h"

namespace {

using zorbit::stats::XmlAttribute;
using zorbit::stats::XmlEventHandler;
using zorbit::stats::XmlName;

// Namespace URIs for the scripted names: kSoap marks Envelope, Header, Body and Fault, and kXsi
// marks the nil attribute that Play attaches.
constexpr char kSoap[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr char kXsi[] = "http://www.w3.org/2001/XMLSchema-instance";

// One scripted parser event. Only the fields its kind uses are filled; the rest stay empty.
struct Event {
  enum class Kind { Start, End, Text, DocumentType } kind;
  std::string ns, local, text;  // text: character data, or an xsi:nil value
};

// A non-empty nil becomes an xsi:nil attribute with that value. The default empty string adds no
// attribute.
Event Start(std::string ns, std::string local, std::string nil = "") {
  return {Event::Kind::Start, std::move(ns), std::move(local), std::move(nil)};
}
Event End() { return {Event::Kind::End, "", "", ""}; }
Event Text(std::string text) { return {Event::Kind::Text, "", "", std::move(text)}; }
Event DocType() { return {Event::Kind::DocumentType, "", "", ""}; }

using Events = std::vector<Event>;

// Plays its events in order, stops where the handler says, and ends with
// the parser's own verdict on the document.
class ScriptedXml : public zorbit::stats::XmlEventReader {
 public:
  ScriptedXml(Events events, bool wellFormed) : m_events(std::move(events)), m_wellFormed(wellFormed) {}

  // The document text is ignored. played counts events handed over, including one the handler
  // refused, so a refusal at the first event leaves it at 1. Only when every event is accepted
  // does the given verdict decide the result, which lets a case deliver good events and still fail
  // the way a parser does when it finds a fault at the end.
  bool Read(std::string_view, XmlEventHandler& handler) override {
    played = 0;
    for (const Event& event : m_events) {
      ++played;
      if (!Play(event, handler)) return false;
    }
    return m_wellFormed;
  }

  size_t played = 0;

 private:
  // Maps each kind to its handler call and returns the handler's answer, so false ends Read. The
  // final false is reached only for a value outside the enum.
  static bool Play(const Event& event, XmlEventHandler& handler) {
    switch (event.kind) {
      case Event::Kind::Start: {
        std::vector<XmlAttribute> attributes;
        if (!event.text.empty()) attributes.push_back({{kXsi, "nil"}, event.text});
        return handler.StartElement({event.ns, event.local}, attributes);
      }
      case Event::Kind::End: return handler.EndElement();
      case Event::Kind::Text: return handler.Characters(event.text);
      case Event::Kind::DocumentType: return handler.DocumentType();
    }
    return false;
  }

  Events m_events;
  bool m_wellFormed;
};

// An envelope whose header holds one entry nested `headerDepth` deep and
// whose body holds the wrapper with `result`.
Events Response(const Events& result, int headerDepth = 0) {
  // For headerDepth 2 this gives Envelope, Header, e, e, end, end, end, Body, wrapper, the result
  // events, and three ends for wrapper, Body and Envelope.
  Events events{Start(kSoap, "Envelope")};
  if (headerDepth > 0) {
    events.push_back(Start(kSoap, "Header"));
    for (int i = 0; i < headerDepth; ++i) events.push_back(Start("urn:h", "e"));
    for (int i = 0; i < headerDepth; ++i) events.push_back(End());
    events.push_back(End());
  }
  events.push_back(Start(kSoap, "Body"));
  events.push_back(Start("urn:s", "AddClientInstallResponse"));
  events.insert(events.end(), result.begin(), result.end());
  events.insert(events.end(), {End(), End(), End()});
  return events;
}

// Each piece is its own Text event, so the reader must join them. An empty piece checks that an
// empty Characters call adds nothing.
Events Result(std::vector<std::string> pieces, std::string nil = "") {
  Events events{Start("urn:s", "AddClientInstallResult", std::move(nil))};
  for (auto& piece : pieces) events.push_back(Text(std::move(piece)));
  events.push_back(End());
  return events;
}

// accepted is what ReadResponse must return. result is compared only when accepted, and there
// nullopt means no value, as for a nil or absent element.
struct ReaderCase {
  const char* name;
  friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
  Events events;
  bool wellFormed;
  bool accepted;
  std::optional<std::string> result;
};

class SoapResponseReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(SoapResponseReaderTest, AppliesTheResponseRules) {
  const ReaderCase& c = GetParam();
  ScriptedXml xml(c.events, c.wellFormed);
  zorbit::stats::SoapResponseReader reader(xml, "AddClientInstallResult");

  // ASSERT ends the test on a wrong verdict, so Result is never read for a refused document.
  ASSERT_EQ(reader.ReadResponse("ignored by the script"), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(reader.Result(), c.result);
  }
}

// Envelope, Body and wrapper take three levels, the header two.
const int kDeepestHeaderEntry = 64 - 2;

// kDeepestHeaderEntry puts the deepest header entry at 2 + 62 = 64 levels, which must be read. One
// more, 65, must be refused. ParserFindsFaultAfterGoodEvents passes every event but a false
// verdict, which must also be refused.
INSTANTIATE_TEST_SUITE_P(
    Events, SoapResponseReaderTest,
    testing::Values(
        ReaderCase{"TextInPieces", Response(Result({"R&D ", "\xE4\xB8\xAD", ""})), true, true, "R&D \xE4\xB8\xAD"},
        ReaderCase{"NilResult", Response(Result({}, "true")), true, true, std::nullopt},
        ReaderCase{"NoResult", Response({}), true, true, std::nullopt},
        ReaderCase{"ParserFindsFaultAfterGoodEvents", Response(Result({"a"})), false, false, {}},
        ReaderCase{"DocumentTypeFirst",
                   [] {
                     // A document type ahead of an otherwise valid response must still be refused.
                     Events events{DocType()};
                     for (Event& e : Response(Result({"a"}))) events.push_back(std::move(e));
                     return events;
                   }(),
                   true, false, {}},
        ReaderCase{"HeaderAtTheDepthLimit", Response(Result({"deep"}), kDeepestHeaderEntry), true, true, "deep"},
        ReaderCase{"HeaderOneBeyondTheDepthLimit", Response(Result({"deep"}), kDeepestHeaderEntry + 1), true, false,
                   {}},
        ReaderCase{"EnvelopeWithoutNamespace",
                   Events{Start("", "Envelope"), Start(kSoap, "Body"), Start("", "R"), End(), End(), End()}, true,
                   false, {}},
        ReaderCase{"SecondBodyChild",
                   Events{Start(kSoap, "Envelope"), Start(kSoap, "Body"), Start("", "R"), End(), Start("", "S"), End(),
                          End(), End()},
                   true, false, {}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// A refused document stops the source at once: nothing after the document
// type declaration is read, so none of its entities can be expanded.
TEST(SoapResponseReader, DocumentTypeStopsTheSource) {
  // With played at 1, the Envelope start after the document type was never delivered.
  Events events{DocType(), Start(kSoap, "Envelope")};
  ScriptedXml xml(events, true);
  zorbit::stats::SoapResponseReader reader(xml, "AddClientInstallResult");
  EXPECT_FALSE(reader.ReadResponse(""));
  EXPECT_EQ(xml.played, 1u);
}

TEST(SoapResponseReader, FaultIsKept) {
  // faultcode arrives in two text pieces that must be joined into "soap:Client". No faultactor
  // element appears, so actor stays empty, while the detail element with nested content sets
  // hasDetail.
  const Events events{Start(kSoap, "Envelope"), Start(kSoap, "Body"), Start(kSoap, "Fault"),
                      Start("", "faultcode"), Text("soap:"), Text("Client"), End(),
                      Start("", "faultstring"), Text("bad"), End(),
                      Start("", "detail"), Start("", "x"), Text("ignored"), End(), End(),
                      End(), End(), End()};
  ScriptedXml xml(events, true);
  zorbit::stats::SoapResponseReader reader(xml, "AddClientInstallResult");
  ASSERT_TRUE(reader.ReadFault(""));
  EXPECT_EQ(reader.Fault().code, "soap:Client");
  EXPECT_EQ(reader.Fault().string, "bad");
  EXPECT_EQ(reader.Fault().actor, "");
  EXPECT_TRUE(reader.Fault().hasDetail);
}

}  // namespace
