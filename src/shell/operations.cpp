#include "shell/operations.h"

#include <array>
#include <string>

#include "download/download.h"
#include "link/clear_data.h"
#include "sysupdate/sysupdate.h"
#include "upload/upload.h"

namespace kyr {

std::span<const Operation> operations() {
  static const std::array table{
      Operation{Button::ul, L"UPLOAD", ul_Click},
      Operation{Button::dl, L"DOWNLOAD", dl_Click},
      Operation{std::nullopt, L"DOWNLOAD#", dl_Click},
      // The update hides the buttons itself, once its question is answered.
      Operation{Button::sys, L"SYSTEM", sys_Click, true},
      Operation{Button::del, L"", del_Click, true},
  };
  return table;
}

}  // namespace kyr
