/*
 * Downloads a listed file to its staged name beside the target, hashing it on a background digest
 * as it arrives. The staged file is kept only when that digest verifies against a signature
 * obtained beforehand, whose release and length shape both the digest and the exact download size.
 * A passing file gets the target's mode, or one guessed from its first bytes, plus its signature
 * file written beside it. A failing one is removed together with its signature.
 * StagedContentVerifies re-checks an already staged file from disk against an expected release.
 */
#include "StagedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "BackgroundDigest.h"
#include "Log.h"

namespace zorbit {

namespace {

constexpr char kLog[] = "update";

// A file new to the installation is executable when it looks like a program.
mode_t ModeForNewFile(const CInstallDirectory& directory, const std::string& relative) {
  // Bytes that are not read stay zero, so a file that cannot be opened or is empty gets 0644.
  char magic[4] = {};
  if (const int fd = directory.OpenForReading(relative); fd >= 0) {
    [[maybe_unused]] const ssize_t n = read(fd, magic, sizeof magic);
    close(fd);
  }
  // An ELF header or a "#!" script line makes the new file 0755.
  const bool program = (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') ||
                       (magic[0] == '#' && magic[1] == '!');
  return program ? 0755 : 0644;
}

// Hands each piece to the digest and starts the disk's write-back of every
// few MiB as the file arrives, so the sync before the swap finds little
// left to do: writing to disk overlaps the download instead of following it.
class CStagingObserver : public BodyObserver {
 public:
  CStagingObserver(int fd, BodyObserver& digest) : m_fd(fd), m_digest(digest) {}
  void OnBody(const unsigned char* data, std::size_t size) override {
    m_digest.OnBody(data, size);
    m_written += size;
#ifdef __linux__
    // With 8 MiB of write-behind and 3 MiB pieces, write-back starts at 9 MiB for the range 0 to 9
    // MiB, and again at 18 MiB.
    if (m_written - m_flushed >= kWriteBehind) {
      sync_file_range(m_fd, static_cast<off_t>(m_flushed), static_cast<off_t>(m_written - m_flushed),
                      SYNC_FILE_RANGE_WRITE);
      m_flushed = m_written;
    }
#endif
  }

 private:
  static constexpr std::uint64_t kWriteBehind = 8 << 20;
  int m_fd;
  BodyObserver& m_digest;
  std::uint64_t m_written = 0;
  std::uint64_t m_flushed = 0;
};

}  // namespace

std::optional<SignatureFile> ReceiveSignature(CUrlRequest& request, const std::string& url) {
  // A failed download gives none without a log line. Only text that arrives but does not parse is
  // warned about.
  const std::optional<std::string> text = DownloadToMemory(request, kMaxSignatureFileSize);
  if (!text) return std::nullopt;
  auto signature = ParseSignatureFile(*text);
  if (!signature) log::Warning(kLog, url + " is no signature file");
  return signature;
}

std::optional<SignatureFile> FetchSignature(CInternetHandle& internet, const std::string& url) {
  // OpenUrl gets a modifiable copy, and that same copy is the URL named in a parse warning.
  std::string canonical = url;
  RequestHandle request = OpenUrl(internet, canonical);
  return request ? ReceiveSignature(*request, canonical) : std::nullopt;
}

bool StageListedFile(CUrlRequest& request, CInstallDirectory& directory, const ListedFile& file,
                     const SignatureFile& signature, const CSignatureVerifier& verifier, ProgressSink* progress) {
  const std::string staged = StagedPathOf(file.relativePath);
  const int fd = directory.CreateFile(staged);
  if (fd < 0) return false;

  // The digest takes the signature's release, the listed value and the signed length. The download
  // below is held to exactly that length.
  CReleaseFileDigest digest(signature.release, file.value, signature.length);
  bool stored;
  {
    CBackgroundDigest hashing(digest);
    CStagingObserver observer(fd, hashing);
    stored = DownloadToFile(request, fd, BodyLimit::Exactly(signature.length), progress, &observer);
    // Finish is called before the block ends, and the block ends before digest.Final is read.
    hashing.Finish();
  }
  // Flushed by the swap, before it gives the file its target's name.
  stored = close(fd) == 0 && stored;
  bool verified = stored && verifier.VerifiesDigest(digest.Final(), signature);
  if (stored && !verified) log::Error(kLog, file.value + ": the signature does not verify");
  if (verified) {
    // value_or evaluates its argument either way, so the staged file's first bytes are read even
    // when the target's existing mode is the one used.
    const std::optional<mode_t> targetMode = directory.ModeOf(file.relativePath);
    verified = directory.SetMode(staged, targetMode.value_or(ModeForNewFile(directory, staged))) &&
               directory.WriteAtomically(SignaturePathOf(staged), FormatSignatureFile(signature));
  }
  if (verified) log::Info(kLog, file.value + ": " + std::to_string(signature.length) + " bytes staged and verified");
  // Any failure after creation removes the staged file together with any signature file beside it.
  if (!verified) RemoveStaged(directory, file.relativePath);
  return verified;
}

bool StagedContentVerifies(const CInstallDirectory& directory, const std::string& contentPath,
                           const std::string& signaturePath, const std::string& value, const std::string& release,
                           const CSignatureVerifier& verifier) {
  const auto text = directory.ReadSmall(signaturePath, kMaxSignatureFileSize);
  const auto signature = text ? ParseSignatureFile(*text) : std::nullopt;
  // A signature for a release other than the expected one is refused before any content is hashed.
  if (!signature || signature->release != release) return false;
  // Opening the content first makes a missing staged file fail here, before the verifier is
  // called.
  const int fd = directory.OpenForReading(contentPath);
  if (fd < 0) return false;
  close(fd);
  return verifier.VerifiesFile(directory.PathOf(contentPath), value, *signature);
}

void RemoveStaged(CInstallDirectory& directory, const std::string& relativePath) {
  const std::string staged = StagedPathOf(relativePath);
  // Both removals are attempted, whether or not either file exists.
  directory.Remove(staged);
  directory.Remove(SignaturePathOf(staged));
}

}  // namespace zorbit
