// The operator's release tool: makes the signing key pair and publishes a
// signed release directory with its update.ini.
//
//   zorbit-release keygen SECRET_KEY_FILE
//   zorbit-release publish DIR VERSION SECRET_KEY_FILE VALUE...
#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "update/ListedFile.h"
#include "update/Manifest.h"
#include "update/ReleaseSignature.h"

namespace {

using namespace zorbit;

int Usage() {
  std::cerr << "usage: zorbit-release keygen SECRET_KEY_FILE\n"
               "       zorbit-release publish DIR VERSION SECRET_KEY_FILE VALUE...\n";
  return 2;
}

int Keygen(const std::string& secretKeyPath) {
  PublicKey publicKey{};
  SecretKey secretKey{};
  crypto_sign_keypair(publicKey.data(), secretKey.data());
  // Created 0600 from the start: the secret never sits readable on disk.
  FILE* file = nullptr;
  if (int fd = ::open(secretKeyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600); fd >= 0)
    file = fdopen(fd, "w");
  if (!file) {
    std::cerr << "zorbit-release: cannot create " << secretKeyPath << " (it must not exist yet)\n";
    return 1;
  }
  std::fprintf(file, "%s\n", EncodeBase64(secretKey.data(), secretKey.size()).c_str());
  sodium_memzero(secretKey.data(), secretKey.size());
  if (std::fclose(file) != 0) return 1;
  std::cout << EncodeBase64(publicKey.data(), publicKey.size()) << "\n";
  return 0;
}

std::optional<SecretKey> ReadSecretKey(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text)) return std::nullopt;
  const auto bytes = DecodeBase64(text);
  if (!bytes || bytes->size() != crypto_sign_SECRETKEYBYTES) return std::nullopt;
  SecretKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

int Publish(const std::string& directory, const std::string& version, const std::string& secretKeyPath,
            const std::vector<std::string>& values) {
  auto secretKey = ReadSecretKey(secretKeyPath);
  if (!secretKey) {
    std::cerr << "zorbit-release: " << secretKeyPath << " holds no secret key\n";
    return 1;
  }
  const std::string dir = directory.ends_with('/') ? directory : directory + "/";
  std::string manifest = std::string("[") + kProductSection + "]\nVERSION=" + version + "\n";
  int n = 0;
  for (const std::string& value : values) {
    const auto file = ResolveListedFile(dir, "", value);
    if (!file) {
      std::cerr << "zorbit-release: " << value << " is not a path inside the release\n";
      return 1;
    }
    const auto signature = SignReleaseFile(*secretKey, file->targetPath, version, value);
    if (!signature) {
      std::cerr << "zorbit-release: cannot read " << file->targetPath << "\n";
      return 1;
    }
    std::ofstream(SignaturePathOf(file->targetPath), std::ios::binary) << FormatSignatureFile(*signature);
    manifest += "FILE" + std::to_string(++n) + "=" + value + "\n";
  }
  const SignatureFile manifestSignature = SignManifest(*secretKey, manifest, version);
  sodium_memzero(secretKey->data(), secretKey->size());
  // Written last, so a client never sees a manifest whose files are unsigned.
  const std::string manifestPath = dir + kUpdateManifestName;
  std::ofstream(manifestPath + ".sig.tmp", std::ios::binary) << FormatSignatureFile(manifestSignature);
  std::rename((manifestPath + ".sig.tmp").c_str(), (manifestPath + ".sig").c_str());
  std::ofstream(manifestPath + ".tmp", std::ios::binary) << manifest;
  if (std::rename((manifestPath + ".tmp").c_str(), manifestPath.c_str()) != 0) {
    std::cerr << "zorbit-release: cannot write " << manifestPath << "\n";
    return 1;
  }
  std::cout << "published " << version << " with " << n << " file(s) in " << dir << "\n";
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (sodium_init() < 0) return 1;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "keygen") return Keygen(args[1]);
  if (args.size() >= 4 && args[0] == "publish")
    return Publish(args[1], args[2], args[3], {args.begin() + 4, args.end()});
  return Usage();
}
