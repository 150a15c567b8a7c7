#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorbit::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorbit-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

void TempDir::Write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path path = m_path + relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream file(m_path + relative, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool TempDir::Exists(const std::string& relative) const {
  return std::filesystem::exists(m_path + relative);
}

}  // namespace zorbit::test
