/*
 * Downloads one listed release file under its staged name while a background digest checks it. On
 * success it keeps the verified signature beside the file for the swap. It can later re-verify
 * staged or already swapped content from disk. Any failure after the staged file is created
 * removes the file, its signature and the signature's temporary-suffixed name.
 */
#include "StagedFile.h"

#include <cstdint>

#include "BackgroundDigest.h"
#include "core/log/Log.h"

namespace zorbit::update {

namespace {

constexpr char kLog[] = "update";

// Hands each piece to the digest and starts the disk's write-back of every
// few MiB as the file arrives, so the sync before the swap finds little
// left to do: writing to disk overlaps the download instead of following it.
class CStagingObserver : public BodyObserver {
 public:
  CStagingObserver(OutputFile& file, BodyObserver& digest) : m_file(file), m_digest(digest) {}
  void OnBody(const unsigned char* data, std::size_t size) override {
    m_digest.OnBody(data, size);
    m_written += size;
    // Write-back starts whenever at least 8 MiB have arrived since the last start. m_flushed jumps
    // to m_written rather than moving by a fixed step, so with 5 MiB pieces it starts at 10, 20
    // and 30 MiB.
    if (m_written - m_flushed >= kWriteBehind) {
      m_file.StartWriteBack();
      m_flushed = m_written;
    }
  }

 private:
  static constexpr std::uint64_t kWriteBehind = 8 << 20;
  OutputFile& m_file;
  BodyObserver& m_digest;
  std::uint64_t m_written = 0;
  std::uint64_t m_flushed = 0;
};

}  // namespace

std::optional<SignatureFile> ReceiveSignature(CUrlRequest& request, const std::string& url) {
  const std::optional<std::string> text = DownloadToMemory(request, kMaxSignatureFileSize);
  if (!text) return std::nullopt;
  auto signature = ParseSignatureFile(*text);
  if (!signature) log::Warning(kLog, url + " is no signature file");
  return signature;
}

// url is copied because OpenUrl may rewrite it; the warning then names the canonical form.
std::optional<SignatureFile> FetchSignature(CInternetHandle& internet, const std::string& url) {
  std::string canonical = url;
  RequestHandle request = OpenUrl(internet, canonical);
  return request ? ReceiveSignature(*request, canonical) : std::nullopt;
}

bool StageListedFile(CUrlRequest& request, CInstallDirectory& directory, const ListedFile& file,
                     const SignatureFile& signature, const CSignatureVerifier& verifier, ProgressSink* progress) {
  const std::string staged = StagedPathOf(file.relativePath);
  const std::unique_ptr<OutputFile> output = directory.CreateFile(staged);
  if (!output) return false;

  // This digest covers the signed release, the listed value and the signed length, just as
  // VerifiesFile's does, so the download check and any later re-check agree.
  CReleaseFileDigest digest(signature.release, file.value, signature.length);
  bool stored;
  {
    CBackgroundDigest hashing(digest);
    CStagingObserver observer(*output, hashing);
    stored = DownloadToFile(request, *output, BodyLimit::Exactly(signature.length), progress, &observer);
    // Finish is called while the background digest still exists, and digest.Final is read only
    // after this scope ends.
    hashing.Finish();
  }
  // Flushed by the swap, with its signature, before it gives the file its
  // target's name: a flush here would wait for the whole file's write-back.
  stored = output->Close() && stored;
  if (!stored && !output->Failure().empty()) log::Warning(kLog, staged + ": " + output->Failure());
  bool verified = stored && verifier.VerifiesDigest(digest.Final(), signature);
  if (stored && !verified) log::Error(kLog, file.value + ": the signature does not verify");
  if (verified) {
    // The signature is written only once the file is prepared for its target; Flush::kLater leaves
    // its sync to the swap.
    verified = directory.PrepareToReplace(staged, file.relativePath) &&
               directory.WriteAtomically(SignaturePathOf(staged), FormatSignatureFile(signature),
                                         CInstallDirectory::Flush::kLater);
  }
  if (verified) log::Info(kLog, file.value + ": " + std::to_string(signature.length) + " bytes staged and verified");
  if (!verified) RemoveStaged(directory, file.relativePath);
  return verified;
}

bool StagedContentVerifies(const CInstallDirectory& directory, const std::string& contentPath,
                           const std::string& signaturePath, const std::string& value, const std::string& release,
                           const CSignatureVerifier& verifier) {
  const auto text = directory.ReadSmall(signaturePath, kMaxSignatureFileSize);
  const auto signature = text ? ParseSignatureFile(*text) : std::nullopt;
  // A stored signature for another release refuses the content before any of it is read.
  if (!signature || signature->release != release) return false;
  if (!directory.IsRegularFile(contentPath)) return false;
  return verifier.VerifiesFile(directory.PathOf(contentPath), value, *signature);
}

void RemoveStaged(CInstallDirectory& directory, const std::string& relativePath) {
  const std::string staged = StagedPathOf(relativePath);
  directory.Remove(staged);
  directory.Remove(SignaturePathOf(staged));
  directory.Remove(SignaturePathOf(staged) + kTemporarySuffix);
}

}  // namespace zorbit::update
