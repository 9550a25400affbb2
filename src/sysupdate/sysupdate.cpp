#include "sysupdate/sysupdate.h"

#include <filesystem>
#include <string>
#include <vector>

#include "link/replies.h"
#include "platform/files.h"
#include "session/data_settings.h"
#include "session/display.h"
#include "session/ending.h"
#include "session/shared.h"
#include "session/texts.h"
#include "sysupdate/form_list.h"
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
  std::filesystem::path path;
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
};

std::filesystem::path ini_path(const State& state, std::wstring_view name) {
  return state.program_path(L"ini/" + std::wstring(name));
}

const IniFile& ini_file(State& state, std::wstring_view name) {
  return state.settings.ini_cache.file(ini_path(state, name), state.code_page);
}

// A settings file's text; a missing one is empty (and stays missing).
std::wstring text_of(const State& state, const std::filesystem::path& path) {
  return file_exists(path) ? load_text(state, path) : std::wstring();
}

std::wstring refusal_text(const State& state, const RefusedValue& refused) {
  const Text* why = nullptr;
  switch (refused.problem) {
    case RefusedValue::Problem::backquote: why = &texts::value_has_backquote; break;
    case RefusedValue::Problem::delete_byte: why = &texts::value_has_delete; break;
    case RefusedValue::Problem::number_range: why = &texts::value_too_large; break;
    case RefusedValue::Problem::too_long: why = &texts::value_too_long; break;
  }
  return L"ini/" + refused.file + L" " + refused.key + L"=" + refused.value + L": " + std::wstring(tr(state, *why));
}

std::vector<FormUpdate> compile_forms(State& state, const sysupdate::FormContext& context) {
  std::vector<FormUpdate> forms;
  const std::filesystem::path folder = state.program_path(L"ini");
  for (const sysupdate::FormFile& file : sysupdate::frm_list(list_files(folder, L"*.ini"))) {
    const std::filesystem::path path = folder / path_of(file.name);
    forms.push_back({path, file.name, sysupdate::compile_form_file(file, text_of(state, path), context)});
  }
  return forms;
}

CompiledUpdate compile_update(State& state) {
  const IniFile& sys_ini = ini_file(state, L"sys.ini");
  const IniFile& file_ini = ini_file(state, L"file.ini");
  // The older build never reads ip.ini.
  const IniFile no_file;
  const IniFile& ip_ini = state.profile.network_block ? ini_file(state, L"ip.ini") : no_file;
  const std::wstring users = text_of(state, ini_path(state, L"user.txt"));
  try {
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
    });
    update.forms = compile_forms(state, {.ts = sysupdate::ts_text(sys_ini),
                                         .data_names = state.settings.data_names,
                                         .cp = state.code_page,
                                         .mov_series = state.profile.form_mov_series});
    return update;
  } catch (const RefusedValue& refused) {
    refuse(refusal_text(state, refused));
  }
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

void sys_Click(State& state) { sys_rtn(state); }

void sys_rtn(State& state) {
  Window& window = state.io.window;
  if (!state.command_given()) {
    const auto answer = window.input_box(tr(state, texts::system_question), tr(state, texts::system_title), L"");
    if (!answer || to_upper(*answer) != texts::kConfirmationCode) return;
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
    state.settings.ini_path = form.path;
    show(state, form.name + L"\r\n" + std::wstring(tr(state, texts::updating_form)));
    sender.send(form.lines);
  }
  sender.send(kUpdateEnd);

  if (!state.command_given()) {
    window.message_box(BoxIcon::information, tr(state, texts::info_title), tr(state, texts::system_done));
    bt_dis(state);
    window.do_events();
    caption_msg(state);
  }
}

}  // namespace kyr
