/*
 * Sets the window around operations: bt_hide and bt_dis move the buttons between the hidden and
 * shown positions and switch the status label. caption_msg and show_status change text and call
 * do_events so the change paints during long work.
 */
#include "session/display.h"

#include <string>

#include "platform/text.h"
#include "session/data_settings.h"

namespace kyr {

void bt_dis(State& state) {
  Window& window = state.io.window;
  window.set_label_visible(false);
  for (Button button : {Button::ul, Button::dl, Button::sys}) {
    window.set_button_left(button, kButtonShownLeft);
  }
  // del is moved only here. Otherwise it keeps its hidden position from bt_hide.
  if (state.form.service_mode || !DataSettings(state).clears_terminal()) {
    window.set_button_left(Button::del, kButtonShownLeft);
  }
}

void bt_hide(State& state) {
  Window& window = state.io.window;
  window.set_label_visible(true);
  for (Button button : kAllButtons) window.set_button_left(button, kButtonHiddenLeft);
}

void caption_msg(State& state) {
  const SerialPort& port = state.io.MSComm1;
  state.io.window.set_title(L"com: " + std::to_wstring(port.port_number()) + L"   set: " +
                            from_utf8(port.settings()));
  state.io.window.do_events();
}

void show_status(State& state, std::wstring_view text) {
  state.io.window.set_label_text(text);
  state.io.window.do_events();
}

}  // namespace kyr
