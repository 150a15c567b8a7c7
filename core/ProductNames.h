#pragma once

// The product's names as the user and the file system see them, in one place.
namespace zorbit {

// The name shown to the user: window texts, menus, tray tip, shortcuts.
inline constexpr char kProductDisplayName[] = "筑标讯";
// The programs' file names in the program directory.
inline constexpr char kClientProgram[] = "ZORBIT";
inline constexpr char kUpdaterProgram[] = "ZORBITUpdate";

}  // namespace zorbit
