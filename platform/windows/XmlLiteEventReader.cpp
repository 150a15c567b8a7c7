// The events of a document as the system's XmlLite reader reports them.
#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "WideText.h"
#include "core/stats/XmlEventReader.h"

namespace zorbit::stats {
namespace {

using zorbit::platform::Narrow;

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// Only the system folder's xmllite.dll: a copy planted beside the program
// is never loaded.
CreateXmlReaderFunction LoadCreateXmlReader() {
  static const CreateXmlReaderFunction function = [] {
    const HMODULE module = ::LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return CreateXmlReaderFunction{};
    return reinterpret_cast<CreateXmlReaderFunction>(reinterpret_cast<void*>(::GetProcAddress(module, "CreateXmlReader")));
  }();
  return function;
}

template <typename T>
struct Released {
  T* object = nullptr;
  ~Released() {
    if (object) object->Release();
  }
  T* operator->() const { return object; }
};

constexpr std::wstring_view kXmlnsNamespace = L"http://www.w3.org/2000/xmlns/";

// The current node's namespace and local name in UTF-8.
struct NodeName {
  std::string ns;
  std::string local;
};

// False for a prefix bound to no namespace, which some XmlLite versions let
// through although the document is not namespace-well-formed.
bool ReadName(IXmlReader& reader, NodeName& name) {
  const WCHAR* ns = nullptr;
  const WCHAR* local = nullptr;
  const WCHAR* qualified = nullptr;
  UINT nsLength = 0, localLength = 0, qualifiedLength = 0;
  if (FAILED(reader.GetNamespaceUri(&ns, &nsLength)) || FAILED(reader.GetLocalName(&local, &localLength)) ||
      FAILED(reader.GetQualifiedName(&qualified, &qualifiedLength)))
    return false;
  if (nsLength == 0 && std::wstring_view(qualified, qualifiedLength).find(L':') != std::wstring_view::npos)
    return false;
  name.ns = Narrow({ns, nsLength});
  name.local = Narrow({local, localLength});
  return true;
}

bool ReadValue(IXmlReader& reader, std::string& value) {
  const WCHAR* text = nullptr;
  UINT length = 0;
  if (FAILED(reader.GetValue(&text, &length))) return false;
  value = Narrow({text, length});
  return true;
}

class XmlLiteEventReader : public XmlEventReader {
 public:
  bool Read(std::string_view document, XmlEventHandler& handler) override;

 private:
  bool StartElement(IXmlReader& reader, XmlEventHandler& handler);
};

bool XmlLiteEventReader::StartElement(IXmlReader& reader, XmlEventHandler& handler) {
  // Asked before the reader moves to the attributes, as it must be.
  const bool empty = reader.IsEmptyElement();
  NodeName element;
  if (!ReadName(reader, element)) return false;

  // Names and values are kept alive until the handler has seen them.
  std::vector<NodeName> names;
  std::vector<std::string> values;
  for (HRESULT at = reader.MoveToFirstAttribute(); at == S_OK; at = reader.MoveToNextAttribute()) {
    NodeName name;
    std::string value;
    if (!ReadName(reader, name) || !ReadValue(reader, value)) return false;
    // Namespace declarations are the parser's business, not attributes.
    if (name.ns == Narrow(kXmlnsNamespace) || (name.ns.empty() && name.local == "xmlns")) continue;
    names.push_back(std::move(name));
    values.push_back(std::move(value));
  }
  if (!names.empty() && FAILED(reader.MoveToElement())) return false;
  std::vector<XmlAttribute> attributes;
  attributes.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) attributes.push_back({{names[i].ns, names[i].local}, values[i]});

  if (!handler.StartElement({element.ns, element.local}, attributes)) return false;
  return !empty || handler.EndElement();
}

bool XmlLiteEventReader::Read(std::string_view document, XmlEventHandler& handler) {
  const CreateXmlReaderFunction create = LoadCreateXmlReader();
  if (!create || document.size() > UINT_MAX) return false;
  Released<IStream> stream{::SHCreateMemStream(reinterpret_cast<const BYTE*>(document.data()),
                                               static_cast<UINT>(document.size()))};
  Released<IXmlReader> reader;
  if (!stream.object || FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.object), nullptr)))
    return false;
  // A document type declaration ends the reading before any of its entities
  // is declared: the reader refuses it itself, so the handler never needs to.
  if (FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(reader->SetInput(stream.object)))
    return false;

  int depth = 0;
  XmlNodeType type = XmlNodeType_None;
  HRESULT result;
  while ((result = reader->Read(&type)) == S_OK) {
    bool carryOn = true;
    switch (type) {
      case XmlNodeType_Element:
        carryOn = StartElement(*reader.object, handler);
        if (!reader->IsEmptyElement()) ++depth;
        break;
      case XmlNodeType_EndElement:
        --depth;
        carryOn = handler.EndElement();
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace:
        // Only text inside the document element is character data.
        if (depth > 0) {
          std::string text;
          carryOn = ReadValue(*reader.object, text) && handler.Characters(text);
        }
        break;
      case XmlNodeType_DocumentType:
        carryOn = handler.DocumentType();
        break;
      default:  // declarations, comments, processing instructions
        break;
    }
    if (!carryOn) return false;
  }
  // S_FALSE: the end of a well-formed document.
  return result == S_FALSE;
}

}  // namespace

std::unique_ptr<XmlEventReader> CreateXmlEventReader() {
  return std::unique_ptr<XmlEventReader>(new (std::nothrow) XmlLiteEventReader);
}

}  // namespace zorbit::stats
