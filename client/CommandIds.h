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

// The tray icon's id and its callback message.
inline constexpr int kTrayIconId = 128;
inline constexpr int WM_TRAYNOTIFY = 0x400;
// Mouse messages the tray callback tells apart.
inline constexpr int WM_LBUTTONDOWN = 0x201;
inline constexpr int WM_LBUTTONDBLCLK = 0x203;
inline constexpr int WM_RBUTTONDOWN = 0x204;
inline constexpr int WM_RBUTTONUP = 0x205;

// Size types of a resize.
inline constexpr int SIZE_RESTORED = 0;
inline constexpr int SIZE_MINIMIZED = 1;

}  // namespace zorbit::client
