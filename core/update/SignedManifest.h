#pragma once

#include <optional>
#include <string>

#include "Internet.h"
#include "Manifest.h"
#include "SignatureVerifier.h"

namespace zorbit::update {

class CInstallDirectory;

struct ManifestFetch {
  enum class Result {
    kVerified,     // the manifest is in `manifest` and stored
    kUnreachable,  // its URL could not be opened
    kRefused,      // not stored, not signed, not verified or too large
  };
  Result result = Result::kRefused;
  Manifest manifest;
};

// Fetches the server's manifest (at most 64 KiB) and then its signature
// (url + ".sig"). The manifest counts only when the signature verifies over
// its exact bytes and names the release its VERSION says; then the bytes
// are stored in `storeAs` (update.ini). `url` is replaced by its canonical
// form. Every refusal leaves its cause in the log.
ManifestFetch FetchSignedManifest(CInternetHandle& internet, std::string& url, const CSignatureVerifier& verifier,
                                  CInstallDirectory& directory, const std::string& storeAs,
                                  ProgressSink* progress = nullptr);

}  // namespace zorbit::update
