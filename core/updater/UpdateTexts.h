#pragma once

#include <string>

// What the update run shows in its window, word for word; every front end
// and its tests take the texts from here.
namespace zorbit::updater::texts {

inline constexpr char kConnecting[] = "正在连接到服务器...";
inline constexpr char kNoNetwork[] = "连接服务器失败，请检查网络！";
inline constexpr char kReadingVersion[] = "读取版本信息...";
inline constexpr char kConnectFailed[] = "连接服务器失败！";
inline constexpr char kVersionFailed[] = "读取版本失败！";
inline constexpr char kAlreadyCurrent[] = "您现在用的版本已是最新的！";
inline constexpr char kFileFailed[] = "读取更新文件失败！";
inline constexpr char kRunComplete[] = "完成更新！";
inline constexpr char kOkText[] = "确定(&O)";

// "发现新的版本:zorbit 1.2"
inline std::string NewVersion(const std::string& section, const std::string& version) {
  return "发现新的版本:" + section + " " + version;
}

// "正在下载文件：ZORBIT.exe"
inline std::string Downloading(const std::string& listedValue) { return "正在下载文件：" + listedValue; }

// "ZORBIT.exe完成更新!": a half-width mark, unlike the whole run's kRunComplete.
inline std::string FileDone(const std::string& listedValue) { return listedValue + "完成更新!"; }

// The question before a running client is closed, led by the section name.
inline std::string ClientRunning(const std::string& section) {
  return section + "已在运行！\n请先关闭程序才能进行更新！\n如果选择确定将强行关闭程序！";
}

}  // namespace zorbit::updater::texts
