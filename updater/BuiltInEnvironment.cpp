#include "BuiltInEnvironment.h"

#include <QString>
#include <chrono>
#include <thread>

#include "BuildSettings.h"
#include "core/platform/Connectivity.h"
#include "core/platform/InstallMarkerStore.h"
#include "core/platform/ProgramDirectory.h"
#include "core/ProductNames.h"
#include "platform/qt/InstanceChannel.h"

namespace zorbit::updater {

namespace {
// The client names its instance after its program file.
constexpr const char* kClientInstance = zorbit::kClientProgram;
constexpr std::chrono::seconds kClientQuitWait{5};

// Asks the client to quit the way a second copy would reach it (it removes
// its tray icon and ends), and kills it only when it has not ended in time.
void CloseClient(zorbit::platform::ProcessId client) {
  const auto deadline = std::chrono::steady_clock::now() + kClientQuitWait;
  zorbit::platform::RequestInstanceQuit(QString::fromUtf8(kClientInstance), kClientQuitWait);
  while (zorbit::platform::IsProcessRunning(client) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (zorbit::platform::IsProcessRunning(client)) zorbit::platform::TerminateProcess(client);
}
}  // namespace

UpdaterEnvironment BuiltInUpdaterEnvironment() {
  const std::string stateDirectory = zorbit::platform::InstallMarkerStore::DefaultRoot();
  return {zorbit::settings::kUpdateBaseUrl,
          zorbit::platform::GetProgramDirectory(),
          &zorbit::update::CSignatureVerifier::BuiltIn(),
          [] { return zorbit::platform::IsConnectedTo(zorbit::settings::kUpdateBaseUrl); },
          stateDirectory.empty() ? std::string() : stateDirectory + "failed-update",
          CloseClient};
}

}  // namespace zorbit::updater
