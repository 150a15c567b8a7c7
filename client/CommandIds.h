#pragma once

// Command ids of the client's windows. The menus, the skinned frame and the
// tests all speak these numbers.
namespace zorbit::client {

// Tray menu.
inline constexpr int ID_TRAY_OPEN = 32785;
inline constexpr int ID_TRAY_EXIT = 32786;
// Main menu.
inline constexpr int ID_MENU_COMPANY = 32777;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_MENU_UPDATE = 32780;
inline constexpr int ID_MENU_AUTOSTART = 32788;
// Sent by the skinned frame's menu button.
inline constexpr int ID_MAIN_MENU = 5003;

}  // namespace zorbit::client
