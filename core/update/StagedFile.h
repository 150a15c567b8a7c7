#pragma once

#include <optional>
#include <string>

#include "InstallDirectory.h"
#include "Internet.h"
#include "ListedFile.h"
#include "SignatureVerifier.h"

namespace zorbit::update {

// Reads a signature file (V.sig, update.ini.sig) from an open request: at
// most 4 KiB, parsed. None when it cannot be read or is no signature file.
std::optional<SignatureFile> ReceiveSignature(CUrlRequest& request, const std::string& url);
// The same, opening the URL first.
std::optional<SignatureFile> FetchSignature(CInternetHandle& internet, const std::string& url);

// Receives a listed file from its open request into its staged name (V.upg)
// beside its target. The body must be exactly the signed length and is
// checked while it streams;
// when it verifies, the staged file gets its target's mode (a new program is
// made executable), is synced, and its signature is stored beside it
// (V.upg.sig) for the swap. False on any failure, and then nothing staged
// of the file remains.
bool StageListedFile(CUrlRequest& request, CInstallDirectory& directory, const ListedFile& file,
                     const SignatureFile& signature, const CSignatureVerifier& verifier,
                     ProgressSink* progress = nullptr);

// Whether the staged file of `relativePath` (with its stored signature)
// verifies as `value` of `release`; the file holding the new content may
// be the staged one or, once swapped, the target itself.
bool StagedContentVerifies(const CInstallDirectory& directory, const std::string& contentPath,
                           const std::string& signaturePath, const std::string& value,
                           const std::string& release, const CSignatureVerifier& verifier);

// Removes the staged file of `relativePath` and its stored signature.
void RemoveStaged(CInstallDirectory& directory, const std::string& relativePath);

}  // namespace zorbit::update
