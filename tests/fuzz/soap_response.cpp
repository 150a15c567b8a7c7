// A statistics server's 200 and 500 bodies. Beyond the bounds below the
// sanitizers are the oracle.
#include <string>

#include "FuzzCheck.h"
#include "core/stats/SoapResponseReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = zorbit::update::fuzz::AsText(data, size);
  const auto xml = zorbit::stats::CreateXmlEventReader();
  FUZZ_CHECK(xml != nullptr);
  zorbit::stats::SoapResponseReader reader(*xml, "AddClientInstallResult");

  // With document types refused there are no entities to expand: what the
  // reader keeps is never more than the body's bytes.
  if (reader.ReadResponse(body) && reader.Result()) FUZZ_CHECK(reader.Result()->size() <= size);
  if (reader.ReadFault(body)) {
    const zorbit::stats::SoapFault& fault = reader.Fault();
    FUZZ_CHECK(fault.code.size() + fault.string.size() + fault.actor.size() <= size);
    FUZZ_CHECK(body.find("Fault") != std::string_view::npos);
  }
  return 0;
}
