#include "sysupdate/sysupdate.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "link/replies.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "session/data_settings.h"
#include "session/display.h"
#include "session/ending.h"
#include "session/shared.h"
#include "session/texts.h"
#include "sysupdate/form_list.h"
#include "sysupdate/line_check.h"
#include "sysupdate/settings_compiler.h"

namespace kyr {

namespace {

using sysupdate::RefusedValue;
using sysupdate::Then;
using sysupdate::UpdateLine;
using sysupdate::UpdateLines;

const UpdateLine kFormAreaStart{L"4000 I! 3000 J! 4000 K! ECHO"};
const UpdateLine kUpdateEnd{L"TMSGCLS TOK ECHO"};

struct FormUpdate {
  std::wstring name;
  UpdateLines lines;
};

// Everything the update sends, compiled before the first line goes out.
struct CompiledUpdate {
  UpdateLines settings;  // the definitions, network, system settings, users
  std::vector<FormUpdate> forms;

  std::size_t line_count() const {
    std::size_t count = settings.size() + 2;  // the form area's start and the end
    for (const FormUpdate& form : forms) count += form.lines.size();
    return count;
  }

  // Every line, as the terminal will read its bytes; throws RefusedValue.
  void check(CodePage cp) const {
    sysupdate::check_lines(settings, cp);
    sysupdate::check_lines({kFormAreaStart}, cp);
    for (const FormUpdate& form : forms) sysupdate::check_lines(form.lines, cp);
    sysupdate::check_lines({kUpdateEnd}, cp);
  }
};

std::filesystem::path in_ini_folder(const State& state, std::wstring_view name) {
  return state.program_path(L"ini/" + std::wstring(name));
}

const IniFile& ini_file(State& state, std::wstring_view name) {
  return state.settings.ini_cache.file(in_ini_folder(state, name), state.code_page);
}

// A settings file's text; a missing one is empty (and stays missing).
std::wstring text_of(const State& state, const std::filesystem::path& path) {
  return file_exists(path) ? load_text(state, path) : std::wstring();
}

// The value as the message shows it: the bytes that break a line, which
// would break the message's own line too or not show at all, by their code.
std::wstring shown_value(std::wstring_view value) {
  std::wstring shown;
  for (const wchar_t c : value) {
    switch (c) {
      case L'\0': shown += L"<00>"; break;
      case L'\n': shown += L"<0A>"; break;
      case L'\r': shown += L"<0D>"; break;
      case L'\x7F': shown += L"<7F>"; break;
      default: shown += c;
    }
  }
  return shown;
}

// The code-page bytes of a character in hexadecimal: "AA60".
std::wstring byte_codes(std::wstring_view text, CodePage cp) {
  std::wstring codes;
  for (const char byte : encode(text, cp)) codes += last_digits(hex_text(static_cast<unsigned char>(byte)), 2);
  return codes;
}

}  // namespace

std::wstring refusal_text(const State& state, const RefusedValue& refused) {
  using Problem = RefusedValue::Problem;
  std::wstring why;
  switch (refused.problem) {
    case Problem::backquote: why = tr(state, texts::value_has_backquote); break;
    case Problem::backquote_trail:
      why = tr_format(state, texts::value_has_backquote_trail, refused.character,
                      byte_codes(refused.character, state.code_page));
      break;
    case Problem::delete_byte: why = tr(state, texts::value_has_delete); break;
    case Problem::nul: why = tr(state, texts::value_has_nul); break;
    case Problem::line_feed: why = tr(state, texts::value_has_line_feed); break;
    case Problem::carriage_return: why = tr(state, texts::value_has_carriage_return); break;
    case Problem::number_range: why = tr(state, texts::value_too_large); break;
    case Problem::not_whole: why = tr(state, texts::value_not_whole); break;
    case Problem::too_long: why = tr(state, texts::value_too_long); break;
    case Problem::line_too_long: why = tr(state, texts::form_line_too_long); break;
  }
  return tr_format(state, texts::value_refused, refused.file, refused.key, shown_value(refused.value), why);
}

namespace {

// A listed form file's text. One that cannot be read stops the update before
// anything is sent: sent as an empty form, it would wipe the form on the
// terminal and report success.
std::wstring form_text(const State& state, const std::filesystem::path& path) {
  try {
    if (!file_exists(path))
      throw FileError(path, std::make_error_code(std::errc::no_such_file_or_directory).message());
    return load_text(state, path);
  } catch (const FileError& error) {
    refuse(describe(state, error));
  }
}

std::vector<FormUpdate> compile_forms(State& state, const sysupdate::FormContext& context) {
  std::vector<FormUpdate> forms;
  const std::filesystem::path folder = state.program_path(L"ini");
  // Every kind of file is listed, so that a form file that is no regular
  // file is reported rather than left out.
  for (const sysupdate::FormFile& file :
       sysupdate::frm_list(list_files(folder, L"*.ini", FileKinds::all_but_folders))) {
    const std::filesystem::path path = folder / path_of(file.name);
    forms.push_back({file.name, sysupdate::compile_form_file(file, form_text(state, path), context)});
  }
  return forms;
}

CompiledUpdate compile_update(State& state) {
  const IniFile& sys_ini = ini_file(state, L"sys.ini");
  const IniFile& file_ini = ini_file(state, L"file.ini");
  // The older build never reads ip.ini.
  const IniFile no_file;
  const IniFile& ip_ini = state.profile.network_block ? ini_file(state, L"ip.ini") : no_file;
  const std::wstring users = text_of(state, in_ini_folder(state, L"user.txt"));
  // A value that cannot be sent is a RefusedValue; the frame names it.
  CompiledUpdate update;
  update.settings = sysupdate::settings_update_lines({
      .sys_ini = sys_ini,
      .file_ini = file_ini,
      .ip_ini = ip_ini,
      .user_text = users,
      .term_id = state.link.term_id,
      .current_year = state.io.clock.now().year,
      .cp = state.code_page,
      .older_build = !state.profile.network_block,
      .reads_hex = state.link.reads_hex,
  });
  update.forms = compile_forms(state, {.ts = sysupdate::ts_text(sys_ini),
                                       .data_names = state.settings.data_names,
                                       .cp = state.code_page,
                                       .mov_series = state.profile.form_mov_series});
  update.check(state.code_page);
  return update;
}

// Sends the lines, each acknowledged or, the first half of a definition,
// followed by its pause; the bar counts the lines.
class Sender {
 public:
  Sender(State& state, std::size_t total) : state_(state), total_(static_cast<long>(total)) {}
  ~Sender() { state_.io.window.set_progress(0, 0); }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  void send(const UpdateLines& lines) {
    for (const UpdateLine& line : lines) send(line);
  }

  void send(const UpdateLine& line) {
    if (line.then == Then::pause) {
      send_and_pause(state_, line.text);
    } else {
      send_and_wait(state_, line.text);
    }
    state_.io.window.set_progress(++sent_, total_);
  }

 private:
  State& state_;
  long total_;
  long sent_ = 0;
};

void show(State& state, std::wstring_view text) {
  show_status(state, text);
  state.io.window.do_events();
}

}  // namespace

Outcome sys_Click(State& state, const RunContext& run) { return sys_rtn(state, run); }

Outcome sys_rtn(State& state, const RunContext& run) {
  Window& window = state.io.window;
  if (!run.unattended) {
    const auto answer = window.input_box(tr(state, texts::system_question), tr(state, texts::system_title), L"");
    if (!answer || to_upper(*answer) != texts::kConfirmationCode) return {};
  }
  show_status(state, tr(state, texts::system_updating));
  bt_hide(state);
  window.do_events();

  const DataSettings settings(state);
  settings.build_separators(SeparatorKeys::file);
  state.settings.data_names = settings.data_names();
  const CompiledUpdate update = compile_update(state);

  show(state, tr(state, texts::clearing_forms));
  Sender sender(state, update.line_count());
  sender.send(update.settings);
  sender.send(kFormAreaStart);
  for (const FormUpdate& form : update.forms) {
    show(state, tr_format(state, texts::updating_form, form.name));
    sender.send(form.lines);
  }
  sender.send(kUpdateEnd);

  return {.title = std::wstring(tr(state, texts::info_title)),
          .text = std::wstring(tr(state, texts::system_done)),
          .buttons_back = true,
          .afterwards = caption_msg};
}

}  // namespace kyr
