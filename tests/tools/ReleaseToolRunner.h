#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace zorbit::test {

struct ToolResult {
  int status;
  std::string output;  // stdout and stderr together
};

// Runs the release tool with a shell-quoted argument text.
inline ToolResult RunTool(const std::string& arguments) {
  const std::string command = std::string(ZORBIT_RELEASE_TOOL) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  return {WEXITSTATUS(pclose(pipe)), output};
}

// Every entry below a folder with its kind, permission bits and bytes: two
// equal snapshots mean the folder did not change.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::ostringstream text;
    text << static_cast<int>(entry.symlink_status().type()) << " "
         << static_cast<int>(entry.symlink_status().permissions()) << " ";
    if (entry.is_regular_file()) text << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    entries[std::filesystem::relative(entry.path(), folder).string()] = text.str();
  }
  return entries;
}

}  // namespace zorbit::test
