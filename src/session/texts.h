// Every text the user sees, in its two variants: Simplified Chinese, and
// Traditional Chinese for language 1028 (lang_tw).
#pragma once

#include <array>
#include <concepts>
#include <string>
#include <string_view>

#include "platform/text_template.h"

namespace kyr {

struct State;

// A message is written whole in each variant; where values go it holds {1},
// {2}, ..., placed as the variant's language puts them (see fill_in).
struct Text {
  std::wstring_view simplified;
  std::wstring_view traditional;
};

// The variant of a text for the state's language.
std::wstring_view tr(const State& state, const Text& text);

// The variant of a text with its placeholders filled in: {1} is the first
// value, {2} the second, ...
template <typename... Values>
  requires(std::convertible_to<const Values&, std::wstring_view> && ...)
std::wstring tr_format(const State& state, const Text& text, const Values&... values) {
  const std::array<std::wstring_view, sizeof...(Values)> filled{std::wstring_view(values)...};
  return fill_in(tr(state, text), filled);
}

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
// Failures that reach the frame without a text of their own.
inline constexpr Text out_of_memory{L"记忆体不足!", L"記憶體不足!"};
inline constexpr Text unknown_failure{L"程式内部错误!", L"程式內部錯誤!"};
inline constexpr Text clear_question{L"确定清除资料? (确定资料已下载完成再清除) [740261]",
                                     L"確定清除資料? (確定資料已下載完成再清除) [740261]"};
inline constexpr Text clear_title{L"清除资料", L"清除資料"};
inline constexpr Text clearing{L"资料清除中......", L"資料清除中......"};
inline constexpr Text clear_done{L"清除资料完成!", L"清除資料完成!"};
inline constexpr Text uploading{L"上传资料中......", L"上傳資料中......"};
// The record lines sent so far ({1}) of all of them ({2}).
inline constexpr Text upload_progress{L"{1} / {2}\r\n上传资料中......", L"{1} / {2}\r\n上傳資料中......"};
inline constexpr Text preprocessing{L"资料前置处理中......", L"資料前置處理中......"};
inline constexpr Text upload_done{L"上传完成!", L"上傳完成!"};
// The lines of the main lookup file read so far ({1}) of all of them ({2}).
inline constexpr Text sorting{L"{1} / {2}\r\n资料排序中......", L"{1} / {2}\r\n資料排序中......"};
// [File] DATA names no lookup file, or one outside ini/; {1} is the name.
inline constexpr Text no_lookup_file{L"ini/file.ini: [File] DATA 未指定资料档",
                                     L"ini/file.ini: [File] DATA 未指定資料檔"};
inline constexpr Text bad_lookup_name{L"ini/file.ini: [File] DATA 档名无效: {1}",
                                      L"ini/file.ini: [File] DATA 檔名無效: {1}"};
// A line of a lookup file that makes no record: {1} is the file's name,
// {2} the line, or its number.
inline constexpr Text no_second_field{L"ini/{1}: 资料缺少第二栏位: {2}", L"ini/{1}: 資料缺少第二欄位: {2}"};
inline constexpr Text blank_line{L"ini/{1}: 空白资料行 (第 {2} 行)", L"ini/{1}: 空白資料行 (第 {2} 行)"};
// {1} is the record's text: the box's text, and msg.txt's.
inline constexpr Text record_too_long{L"{1}\r\n\r\n资料总长度超过128 Byte!", L"{1}\r\n\r\n資料總長度超過128 Byte!"};
inline constexpr Text record_too_long_outcome{L"{1}\r\n\r\n资料总长度超过128 Byte!",
                                              L"{1}\r\n\r\n資料總長度超過128Byte!"};
// {1} is the record's line: a 00 byte would end the terminal's block early.
inline constexpr Text record_has_nul{L"{1}\r\n\r\n资料含有字元 00, 无法传送", L"{1}\r\n\r\n資料含有字元 00, 無法傳送"};
// {1} records fit into the terminal's flash, {2} were given.
inline constexpr Text flash_full{L"资料超出终端容量! 可存 {1} 笔, 共 {2} 笔", L"資料超出終端容量! 可存 {1} 筆, 共 {2} 筆"};
inline constexpr Text downloading{L"下载资料中......", L"下載資料中......"};
// The number of the block being fetched.
inline constexpr Text download_progress{L"{1}\r\n下载资料中......", L"{1}\r\n下載資料中......"};
// {1} is the index of the record being mapped: after the words in the
// Simplified variant, above them in the Traditional one.
inline constexpr Text mapping{L"资料下载中：{1}", L"{1}\r\n下載資料中......"};
inline constexpr Text postprocessing{L"资料后处理中......", L"資料後處理中......"};
// The final box: download_done, then a line per file written, {1} its name
// and {2} its records, then the records that fit no file, {1} where the
// download kept them and {2} how many.
inline constexpr Text download_done{L"下载完成!", L"下載完成!"};
inline constexpr Text file_records{L"{1}.txt: {2} 笔", L"{1}.txt: {2} 筆"};
inline constexpr Text unfiled_records{L"未归档资料 {1}: {2} 笔", L"未歸檔資料 {1}: {2} 筆"};
// Received records the download cannot store; {1} is the identifiers
// concerned.
inline constexpr Text id_not_number{L"档案代号无效: {1}", L"檔案代號無效: {1}"};
inline constexpr Text too_many_ids{L"档案超过30个, 未存: {1}", L"檔案超過30個, 未存: {1}"};
// The plus store answered all 256 blocks a download asks for in full: what
// may lie beyond was not fetched, so the terminal keeps everything.
inline constexpr Text plus_store_cut{L"附加资料超过256块, 终端机资料未清除",
                                     L"附加資料超過256塊, 終端機資料未清除"};
// {1} is the identifier, {2} the name its [File] entry gives.
inline constexpr Text bad_output_name{L"[File] 档名无效: {1}={2}", L"[File] 檔名無效: {1}={2}"};
// {1} is the name, {2} and {3} the identifiers that share it.
inline constexpr Text same_output_name{L"[File] 档名重复: {1} ({2}, {3})", L"[File] 檔名重複: {1} ({2}, {3})"};
// {1} is what holds the value, {2} the value: "zol.ini WIFI=4294967296".
inline constexpr Text value_out_of_range{L"数值超出范围: {1}={2}", L"數值超出範圍: {1}={2}"};

// The code that both questions, clear data and the system update, ask for.
inline constexpr std::wstring_view kConfirmationCode = L"740261";

// The system update.
inline constexpr Text system_question{L"确定执行系统更新? [740261]", L"確定執行系統更新? [740261]"};
inline constexpr Text system_title{L"系统更新", L"系統更新"};
inline constexpr Text system_updating{L"系统讯息更新中......", L"系統訊息更新中......"};
inline constexpr Text clearing_forms{L"清除旧表单程式......", L"清除舊表單程式......"};
// {1} is the form file's name.
inline constexpr Text updating_form{L"{1}\r\n表单程式更新中......", L"{1}\r\n表單程式更新中......"};
inline constexpr Text system_done{L"更新完成!", L"更新完成!"};
// A settings value the update cannot send: {1} the file, {2} the key, {3}
// the value as it is shown, {4} why, one of the texts below.
inline constexpr Text value_refused{L"ini/{1} {2}={3}: {4}", L"ini/{1} {2}={3}: {4}"};
inline constexpr Text value_has_backquote{L"含有字元 ` , 无法传送", L"含有字元 ` , 無法傳送"};
inline constexpr Text value_has_delete{L"含有字元 7F, 无法传送", L"含有字元 7F, 無法傳送"};
inline constexpr Text value_too_large{L"数值超出范围", L"數值超出範圍"};
inline constexpr Text value_too_long{L"前30个字超过30个位元组", L"前30個字超過30個位元組"};
inline constexpr Text value_has_nul{L"含有字元 00, 无法传送", L"含有字元 00, 無法傳送"};
inline constexpr Text value_has_line_feed{L"含有字元 0A, 无法传送", L"含有字元 0A, 無法傳送"};
inline constexpr Text value_has_carriage_return{L"含有字元 0D, 无法传送", L"含有字元 0D, 無法傳送"};
// {1} is the character, {2} its bytes in hexadecimal.
inline constexpr Text value_has_backquote_trail{L"含有字 {1} ({2}), 其第二个位元组即字元 ` , 会截断文字, 请改用其他字词",
                                                L"含有字 {1} ({2}), 其第二個位元組即字元 ` , 會截斷文字, 請改用其他字詞"};
inline constexpr Text value_not_whole{L"不是整数, 终端机无法读取", L"不是整數, 終端機無法讀取"};
inline constexpr Text form_line_too_long{L"程式行超过255个位元组, 终端机无法完整储存",
                                         L"程式行超過255個位元組, 終端機無法完整儲存"};
}  // namespace texts

// Titles that do not change with the language.
inline constexpr std::wstring_view kRuntimeErrorTitle = L"Error";
// The operations' general error box.
inline constexpr std::wstring_view kOperationErrorTitle = L"error";
inline constexpr std::wstring_view kWindowStartTitle = L"KYR";
inline constexpr std::wstring_view kServicePrompt = L"Serial number: ";
inline constexpr std::wstring_view kServiceCode = L"482915736";

}  // namespace kyr
