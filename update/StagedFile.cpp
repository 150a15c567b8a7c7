#include "StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "ListedFile.h"

namespace zorbit {

namespace {

// A file new to the installation is executable when it looks like a program.
mode_t ModeForNewFile(const std::string& path) {
  char magic[4] = {};
  std::ifstream(path, std::ios::binary).read(magic, sizeof magic);
  const bool program = (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') ||
                       (magic[0] == '#' && magic[1] == '!');
  return program ? 0755 : 0644;
}

}  // namespace

bool CheckStagedFile(const std::string& targetPath, const StagedFileCheck& check) {
  const std::string staged = StagedPathOf(targetPath);
  const std::string signature = SignaturePathOf(staged);
  std::optional<std::string> release;
  if (check.verifier) release = check.verifier->VerifiedRelease(staged, signature, check.listedValue);
  const bool passes = release && (!check.expectedRelease || *release == *check.expectedRelease);
  if (!passes) {
    std::remove(staged.c_str());
    std::remove(signature.c_str());
  }
  return passes;
}

void ReplaceWithStagedFile(const std::string& targetPath) {
  const std::string staged = StagedPathOf(targetPath);
  struct stat target {};
  chmod(staged.c_str(), stat(targetPath.c_str(), &target) == 0 ? (target.st_mode & 07777)
                                                                : ModeForNewFile(staged));
  // On disk before it takes the target's name, so that even a power loss
  // right after the rename finds the whole new content.
  if (const int fd = open(staged.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    fsync(fd);
    close(fd);
  }
  // One rename replaces the target: at every moment it holds its old or its
  // new content. When it cannot be replaced, both files stay as they are.
  if (std::rename(staged.c_str(), targetPath.c_str()) == 0) std::remove(SignaturePathOf(staged).c_str());
}

bool InstallStagedFile(const std::string& targetPath, const StagedFileCheck& check) {
  if (!CheckStagedFile(targetPath, check)) return false;
  ReplaceWithStagedFile(targetPath);
  return true;
}

}  // namespace zorbit
