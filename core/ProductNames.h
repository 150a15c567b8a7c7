#pragma once

// The product's names as the user and the file system see them, in one place.
namespace zorbit {

// The name shown to the user: window texts, menus, tray tip, shortcuts.
inline constexpr char kProductDisplayName[] = "筑标讯";
// The programs' file names in the program directory; the manifest lists the
// updater under its file name, so a Windows release lists "ZORBITUpdate.exe".
#ifdef _WIN32
inline constexpr char kClientProgram[] = "ZORBIT.exe";
inline constexpr char kUpdaterProgram[] = "ZORBITUpdate.exe";
#else
inline constexpr char kClientProgram[] = "ZORBIT";
inline constexpr char kUpdaterProgram[] = "ZORBITUpdate";
#endif
// The client's name without a file suffix: its log.
inline constexpr char kClientName[] = "ZORBIT";
// The updater's name without a file suffix: its message box caption and log.
inline constexpr char kUpdaterName[] = "ZORBITUpdate";

}  // namespace zorbit
