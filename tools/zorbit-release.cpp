// The operator's release tool: the signing key pair, and release folders
// that are checked before they are written and can be verified afterwards.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ReleasePlan.h"
#include "ReleaseVerify.h"
#include "ReleaseWriter.h"
#include "core/update/Manifest.h"
#include "core/update/ReleaseSignature.h"

namespace {

using namespace zorbit;
using namespace zorbit::update;
using namespace zorbit::release;

// Printed to stdout for help. On an unrecognised command or a wrong argument count, main prints it
// to stderr and exits 2.
constexpr const char* kUsage =
    "usage: zorbit-release COMMAND ...\n"
    "  keygen SECRET_KEY_FILE\n"
    "      make a key pair: the secret key into a new file (mode 0600), the public key printed\n"
    "  pubkey SECRET_KEY_FILE\n"
    "      print the public key of a secret key\n"
    "  publish DIR VERSION SECRET_KEY_FILE VALUE...\n"
    "      sign the listed files of DIR as release VERSION and write DIR/update.ini;\n"
    "      VALUE as clients see it, '\\' between folders (Skin\\kvrWin.smf)\n"
    "  republish FROM_DIR DIR VERSION SECRET_KEY_FILE\n"
    "      publish the files of the release in FROM_DIR again in DIR as VERSION\n"
    "      (withdraws a bad release in DIR: clients take the earlier files as new)\n"
    "  verify DIR PUBLIC_KEY...\n"
    "      check DIR/update.ini and every listed file against its signature;\n"
    "      PUBLIC_KEY is base64 text (or comma-separated ones) or a file holding it\n"
    "  --help, --version\n"
    "VERSION is a plain decimal number, higher than the release already in DIR\n"
    "as clients compare them (1.9 < 2.0; 1.10 reads as 1.1). Nothing is written\n"
    "unless every check passes, and update.ini changes last.\n";

// Returns 1 so that each command can return Fail's result as the exit status.
int Fail(const std::string& message) {
  std::cerr << "zorbit-release: " << message << "\n";
  return 1;
}

std::string ParentFolder(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  // A bare file name such as "key" has no parent part, so the current folder "." is named.
  return parent.empty() ? "." : parent;
}

int Keygen(const std::string& secretKeyPath) {
  // Created 0600 from the start: the secret never sits readable on disk.
  const int fd = ::open(secretKeyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return Fail(secretKeyPath + " exists already: a key is never overwritten");
    if (errno == ENOENT) return Fail("cannot create " + secretKeyPath + ": folder " + ParentFolder(secretKeyPath) + " does not exist");
    return Fail("cannot create " + secretKeyPath + ": " + std::strerror(errno));
  }
  PublicKey publicKey{};
  SecretKey secretKey{};
  crypto_sign_keypair(publicKey.data(), secretKey.data());
  const std::string text = EncodeBase64(secretKey.data(), secretKey.size()) + "\n";
  // The key array is wiped once encoded.
  sodium_memzero(secretKey.data(), secretKey.size());
  // A short write counts as a failure, and fsync must succeed before the public key is printed.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  // errno is saved before close, which could change it.
  const int writeErrno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(secretKeyPath.c_str());
    return Fail("cannot write " + secretKeyPath + ": " + std::strerror(writeErrno));
  }
  std::cout << EncodeBase64(publicKey.data(), publicKey.size()) << "\n";
  return 0;
}

std::optional<SecretKey> ReadSecretKey(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  // The stream reads the first whitespace-delimited word, so the newline keygen writes is ignored.
  if (!(file >> text)) return std::nullopt;
  const auto bytes = DecodeBase64(text);
  // Anything that is not base64 of exactly libsodium's signing secret-key size is refused.
  if (!bytes || bytes->size() != crypto_sign_SECRETKEYBYTES) return std::nullopt;
  SecretKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

int Pubkey(const std::string& secretKeyPath) {
  auto secretKey = ReadSecretKey(secretKeyPath);
  if (!secretKey) return Fail(secretKeyPath + " holds no secret key");
  PublicKey publicKey{};
  // An Ed25519 secret key holds its public half, so no other file is needed.
  crypto_sign_ed25519_sk_to_pk(publicKey.data(), secretKey->data());
  sodium_memzero(secretKey->data(), secretKey->size());
  std::cout << EncodeBase64(publicKey.data(), publicKey.size()) << "\n";
  return 0;
}

// Checks the whole plan, then writes it into target.
int WritePlanned(const std::optional<ReleasePlan>& plan, const std::string& planError, const std::string& target,
                 const std::string& secretKeyPath) {
  // The plan is checked before the key is read, so a bad plan is reported even when the key path
  // is wrong too.
  if (!plan) return Fail(planError + "; nothing written");
  auto secretKey = ReadSecretKey(secretKeyPath);
  if (!secretKey) return Fail(secretKeyPath + " holds no secret key; nothing written");
  std::string error;
  const bool written = WriteRelease(*plan, target, *secretKey, error);
  // The key is wiped whether or not the write succeeded.
  sodium_memzero(secretKey->data(), secretKey->size());
  if (!written) return Fail(error);
  std::cout << "published " << plan->version << " with " << plan->files.size() << " file(s) in " << target << "\n";
  return 0;
}

int Publish(const std::string& directory, const std::string& version, const std::string& secretKeyPath,
            const std::vector<std::string>& values) {
  std::string error;
  const auto plan = PlanRelease(directory, version, values, error);
  // The plan's folder is also the target, so WriteRelease copies no files.
  return WritePlanned(plan, error, directory, secretKeyPath);
}

int Republish(const std::string& from, const std::string& directory, const std::string& version,
              const std::string& secretKeyPath) {
  const std::string fromDir = from.ends_with('/') ? from : from + "/";
  // The source folder must hold an update.ini, whose file list is republished.
  if (!CurrentRelease(fromDir)) return Fail("no " + std::string(kUpdateManifestName) + " in " + fromDir + "; nothing written");
  std::string error;
  if (!std::filesystem::is_directory(directory)) {
    error = "release folder " + directory + " does not exist";
  } else if (auto problem = CheckNewVersion(directory, version)) {
    error = *problem;
  } else {
    // The values resolve inside fromDir. Because the target differs, WriteRelease copies them into
    // directory.
    const auto plan = PlanRelease(fromDir, version, ReadManifestFileList(fromDir + kUpdateManifestName), error);
    return WritePlanned(plan, error, directory, secretKeyPath);
  }
  return Fail(error + "; nothing written");
}

std::optional<std::vector<PublicKey>> ReadPublicKeys(const std::vector<std::string>& arguments) {
  std::vector<PublicKey> keys;
  for (const std::string& argument : arguments) {
    std::string text = argument;
    // An argument that does not parse as keys, or parses to no key, is taken as a file path and
    // its first word is read. An unreadable file leaves empty text, which is refused below.
    if (!ParsePublicKeys(text) || text.empty()) {
      std::ifstream file(argument);
      if (!(file >> text)) text.clear();
    }
    const auto parsed = ParsePublicKeys(text);
    if (!parsed || parsed->empty()) return std::nullopt;
    // Keys from every argument are gathered into one list, and a signature may verify under any of
    // them.
    keys.insert(keys.end(), parsed->begin(), parsed->end());
  }
  return keys;
}

int Verify(const std::string& directory, const std::vector<std::string>& keyArguments) {
  const auto keys = ReadPublicKeys(keyArguments);
  if (!keys) return Fail("a PUBLIC_KEY is neither a base64 public key nor a file holding one");
  const ReleaseVerdict verdict = VerifyRelease(directory, *keys);
  for (const FileVerdict& file : verdict.files)
    std::cout << (file.problem.empty() ? "ok    " : "FAIL  ") << file.value
              << (file.problem.empty() ? "" : ": " + file.problem) << "\n";
  if (const std::string problem = verdict.FirstProblem(); !problem.empty())
    return Fail("release " + (verdict.version.empty() ? directory : verdict.version + " in " + directory) +
                " does not verify: " + problem);
  std::cout << "release " << verdict.version << " in " << directory << ": " << verdict.files.size()
            << " file(s) verified\n";
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Every command needs libsodium, so the tool stops with 1 if it cannot start.
  if (sodium_init() < 0) return 1;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string command = args.empty() ? "" : args[0];
  // Help is given only when it is the sole argument. "--help foo" falls through to the usage
  // error.
  if (args.size() == 1 && (command == "--help" || command == "-h" || command == "help")) {
    std::cout << kUsage;
    return 0;
  }
  if (args.size() == 1 && command == "--version") {
    std::cout << "zorbit-release " << ZORBIT_RELEASE_VERSION << "\n";
    return 0;
  }
  // Each command needs an exact argument count, or a minimum count for publish and verify. Any
  // other combination falls through to the usage text and exit 2.
  if (args.size() == 2 && command == "keygen") return Keygen(args[1]);
  if (args.size() == 2 && command == "pubkey") return Pubkey(args[1]);
  // Four arguments and no file: publish itself explains that a release needs one.
  if (args.size() >= 4 && command == "publish") return Publish(args[1], args[2], args[3], {args.begin() + 4, args.end()});
  if (args.size() == 5 && command == "republish") return Republish(args[1], args[2], args[3], args[4]);
  // At least one PUBLIC_KEY is required after DIR.
  if (args.size() >= 3 && command == "verify") return Verify(args[1], {args.begin() + 2, args.end()});
  std::cerr << kUsage;
  return 2;
}
