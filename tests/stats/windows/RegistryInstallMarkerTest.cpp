// The install marker in the registry, with the real registration and a
// loopback statistics peer: one report on the first start, the value
// written after it, and the per-user fallback when the machine-wide key
// cannot be made.
#include <gtest/gtest.h>

// Ahead of Asio, which brings in the Windows headers.
#include "core/stats/InstallRegistration.h"

#include "../LoopbackPeer.h"

#include <windows.h>

#include <string>

#include "platform/windows/WideText.h"

namespace {

using namespace std::chrono_literals;
using zorbit::platform::Widen;
using zorbit::stats::InstallRegistrationSettings;
using zorbit::test::LoopbackPeer;

const std::string kAnswerBody =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<AddClientInstallResponse><AddClientInstallResult>1</AddClientInstallResult>"
    "</AddClientInstallResponse></soap:Body></soap:Envelope>";
const std::string kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kAnswerBody.size()) +
                            "\r\n\r\n" + kAnswerBody;

// A key path of its own under SOFTWARE in both hives, removed afterwards.
class RegistryInstallMarkerTest : public testing::Test {
 protected:
  RegistryInstallMarkerTest()
      : m_base("SOFTWARE\\ZorbitTest-" + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(::GetTickCount64())) {}
  ~RegistryInstallMarkerTest() override {
    for (const HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) ::RegDeleteTreeW(hive, Widen(m_base).c_str());
    for (const HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) ::RegDeleteKeyW(hive, Widen(m_base).c_str());
  }

  InstallRegistrationSettings Settings(unsigned short port) const {
    const auto text = [](const char* value) { return [value] { return std::optional<std::string>(value); }; };
    return {m_base + "\\", {"127.0.0.1", port, "http://stats.zorbit.example/", 2s},
            {text("PC01"), text("11.0"), text("Windows 10 Pro")}};
  }

  // Registers once against a fresh peer; the request it received, if any.
  std::string Start() const {
    LoopbackPeer peer(kAnswer, false);
    EXPECT_TRUE(zorbit::stats::RegisterInstall(Settings(peer.Port())));
    return peer.Request(200ms);
  }

  // The marker's "Version" value exactly as the registry keeps it.
  std::optional<std::pair<DWORD, std::wstring>> RawValue(HKEY hive) const {
    const std::wstring key = Widen(m_base + "\\ZORHUB");
    DWORD type = 0;
    wchar_t data[16] = {};
    DWORD size = sizeof data;
    if (::RegGetValueW(hive, key.c_str(), L"Version", RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) !=
        ERROR_SUCCESS)
      return std::nullopt;
    return std::make_pair(type, std::wstring(data, size / sizeof(wchar_t)));
  }

  bool KeyExists(HKEY hive) const {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(hive, Widen(m_base + "\\ZORHUB").c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
  }

  std::string m_base;
};

TEST_F(RegistryInstallMarkerTest, MachineWideMarkerReportsOnceThenHoldsTheVersion) {
  EXPECT_NE(Start().find("<computerName>PC01</computerName>"), std::string::npos);
  const auto value = RawValue(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->first, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value->second, std::wstring(L"1.2\0", 4));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER));

  EXPECT_EQ(Start(), "");
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE), value);
}

TEST_F(RegistryInstallMarkerTest, UserWhoCannotWriteTheMachineKeyKeepsTheMarkerPerUser) {
  // Below a volatile key only volatile keys can be made: the machine-wide
  // marker fails as it does for a user without administrator rights.
  HKEY parent = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen(m_base).c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &parent, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(parent);

  EXPECT_NE(Start(), "");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE));
  ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER));
  EXPECT_EQ(RawValue(HKEY_CURRENT_USER)->second, std::wstring(L"1.2\0", 4));

  // The next start finds the per-user marker: no second report.
  EXPECT_EQ(Start(), "");
}

}  // namespace
