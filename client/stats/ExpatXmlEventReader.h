#pragma once

#include "core/stats/XmlEventReader.h"

namespace zorbit::stats {

// The events of a document as expat's namespace-aware SAX parser reports
// them.
class ExpatXmlEventReader : public XmlEventReader {
 public:
  bool Read(std::string_view document, XmlEventHandler& handler) override;
};

}  // namespace zorbit::stats
