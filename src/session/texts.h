// Every text the user sees, in its two variants: Simplified Chinese, and
// Traditional Chinese for language 1028 (lang_tw).
#pragma once

#include <string_view>

namespace kyr {

struct State;

struct Text {
  std::wstring_view simplified;
  std::wstring_view traditional;
};

// The variant of a text for the state's language.
std::wstring_view tr(const State& state, const Text& text);

namespace texts {
inline constexpr Text error_title{L"错误讯息", L"錯誤訊息"};
inline constexpr Text info_title{L"提示讯息", L"提示訊息"};
inline constexpr Text second_instance{L"重复执行!", L"重複執行!"};
inline constexpr Text pc_clock_wrong{L"電腦時間錯誤!", L"電腦時間錯誤!"};
inline constexpr Text searching{L"设备搜寻中......", L"設備搜尋中......"};
inline constexpr Text caption_ul{L"上传资料", L"上傳資料"};
inline constexpr Text caption_dl{L"下载资料", L"下載資料"};
inline constexpr Text caption_del{L"清除资料", L"清除資料"};
inline constexpr Text caption_sys{L"更新系统", L"更新系統"};
inline constexpr Text speed_change_failed{L"变更连线速度失败!", L"變更連線速度失敗!"};
inline constexpr Text link_lost{L"连线意外终止!", L"連線意外終止!"};
inline constexpr Text clear_question{L"确定清除资料? (确定资料已下载完成再清除) [740261]",
                                     L"確定清除資料? (確定資料已下載完成再清除) [740261]"};
inline constexpr Text clear_title{L"清除资料", L"清除資料"};
inline constexpr Text clearing{L"资料清除中......", L"資料清除中......"};
inline constexpr Text clear_done{L"清除资料完成!", L"清除資料完成!"};
// Followed by what holds the value and the value: "zol.ini WIFI=4294967296".
inline constexpr Text value_out_of_range{L"数值超出范围: ", L"數值超出範圍: "};
}  // namespace texts

// Titles that do not change with the language.
inline constexpr std::wstring_view kRuntimeErrorTitle = L"Error";
inline constexpr std::wstring_view kWindowStartTitle = L"KYR";
inline constexpr std::wstring_view kServicePrompt = L"Serial number: ";
inline constexpr std::wstring_view kServiceCode = L"482915736";

}  // namespace kyr
