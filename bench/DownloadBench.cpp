// Downloads one URL to a file with the update module, as the programs do,
// and prints the wall time in ms and the peak resident memory in KiB.
//   zorbit_download_bench URL PATH
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/posix/Internet.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URL PATH\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  auto internet = zorbit::update::InternetOpen();
  std::string url = argv[1];
  zorbit::update::RequestHandle request = internet ? zorbit::update::OpenUrl(*internet, url) : nullptr;
  const bool stored = request && zorbit::platform::DownloadToFile(*request, argv[2]);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%lld %ld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
              usage.ru_maxrss);
  return stored ? 0 : 1;
}
