#include "shell/operations.h"

#include <array>
#include <string>

#include "download/download.h"
#include "link/clear_data.h"
#include "session/texts.h"
#include "upload/upload.h"

namespace kyr {

namespace {

// A command word whose operation this build does not carry yet must not be
// mistaken for success by the calling program.
void not_available(State& state) {
  throw OperationError{std::wstring(tr(state, texts::error_title)),
                       state.command_line + L" is not available in this build"};
}

}  // namespace

std::span<const Operation> operations() {
  static const std::array table{
      Operation{Button::ul, L"UPLOAD", ul_Click},
      Operation{Button::dl, L"DOWNLOAD", dl_Click},
      Operation{std::nullopt, L"DOWNLOAD#", dl_Click},
      Operation{std::nullopt, L"SYSTEM", not_available, true},
      Operation{Button::del, L"", del_Click, true},
  };
  return table;
}

}  // namespace kyr
