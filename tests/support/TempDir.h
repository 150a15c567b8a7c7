#pragma once

#include <string>

namespace zorbit::test {

// A fresh directory under the temp dir, removed with everything in it.
// Paths, relative ones too, are UTF-8 on every system.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with its trailing '/'.
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& relative) const { return m_path + relative; }

  void Write(const std::string& relative, const std::string& content) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string m_path;
};

}  // namespace zorbit::test
