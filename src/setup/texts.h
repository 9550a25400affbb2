// The installer's texts. The captions and the closing message exist in
// Simplified and Traditional Chinese (language 1028 picks the Traditional
// ones); the path error, the progress text and the run-time error are
// English in both.
#pragma once

#include <string_view>

namespace kyr::setup {

inline constexpr std::wstring_view kWindowTitle = L"KYR LAST SETUP";
// The captions before the language is known.
inline constexpr std::wstring_view kInitialHeading = L"KYR Client Setup 2.01";
inline constexpr std::wstring_view kInitialPathLabel = L"KYR  PATH";
inline constexpr std::wstring_view kInitialButton = L"START";

inline constexpr std::wstring_view kPathError = L"KYR PATH Error! Please  input again!";
inline constexpr std::wstring_view kSetting = L"KYR Setup 2.01 : setting KYR file ...";
inline constexpr std::wstring_view kRunError = L"Error! ReSetup Please";

struct Captions {
  std::wstring_view path_label;  // Label2
  std::wstring_view button;      // Command1
  std::wstring_view heading;     // Label3
  std::wstring_view done;        // the closing box
};

inline constexpr Captions kSimplified{
    .path_label = L"安装目录：",
    .button = L"确定",
    .heading = L"KYR程序最后环境设置",
    .done = L"安装完毕! 谢谢使用.",
};
inline constexpr Captions kTraditional{
    .path_label = L"安裝路徑:",
    .button = L"確定",
    .heading = L"KYR 程式最後環境設置",
    .done = L"安裝完畢! 謝謝使用.",
};

constexpr bool is_traditional(int language) { return language == 1028; }
constexpr const Captions& captions_for(int language) {
  return is_traditional(language) ? kTraditional : kSimplified;
}

// What a Linux site needs besides the files, told under the closing message.
// {1} is the user, {2} the group.
struct SiteTexts {
  std::wstring_view serial_ok;
  std::wstring_view serial_missing;
  std::wstring_view no_such_user;
  std::wstring_view rule_written;  // {1}: the rule file
  std::wstring_view rule_skipped;
};

inline constexpr SiteTexts kSimplifiedSite{
    .serial_ok = L"串口: 用户 {1} 属于 {2} 组, 可以使用串口.",
    .serial_missing = L"串口: 用户 {1} 不属于 {2} 组, 无法使用串口. 请执行 sudo usermod -aG {2} {1} 后重新登录.",
    .no_such_user = L"串口: 没有用户 {1}, 无法检查串口权限.",
    .rule_written = L"USB 串口规则已写入 {1}, 重新插入 USB 串口后生效.",
    .rule_skipped = L"未以 root 执行, 未写入 USB 串口规则 (请用 sudo 重新执行).",
};
inline constexpr SiteTexts kTraditionalSite{
    .serial_ok = L"串口: 用戶 {1} 屬於 {2} 組, 可以使用串口.",
    .serial_missing = L"串口: 用戶 {1} 不屬於 {2} 組, 無法使用串口. 請執行 sudo usermod -aG {2} {1} 後重新登入.",
    .no_such_user = L"串口: 沒有用戶 {1}, 無法檢查串口權限.",
    .rule_written = L"USB 串口規則已寫入 {1}, 重新插入 USB 串口後生效.",
    .rule_skipped = L"未以 root 執行, 未寫入 USB 串口規則 (請用 sudo 重新執行).",
};

constexpr const SiteTexts& site_texts_for(int language) {
  return is_traditional(language) ? kTraditionalSite : kSimplifiedSite;
}

}  // namespace kyr::setup
