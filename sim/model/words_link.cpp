#include "sim/model/words.h"

namespace kyrsim {

namespace {

void define_number_reply_words(Machine& m) {
  // 'E is the output vector; the number reply stores into it and 'E0 puts it
  // back. Output always reaches the line here, so neither changes anything.
  m.define("'E", [](Machine& t) { t.push(kEmitVectorAddress); });
  m.define("'E0", [](Machine&) {});
  m.define("ID", [](Machine& t) { t.push(t.device().current_id()); });
  m.define("FLASHID", [](Machine& t) { t.push(t.device().options.flash_type); });
}

void define_setup_words(Machine& m) {
  m.define("U0115200", [](Machine& t) { t.device().next_speed = 115200; });
  m.define("LINK", [](Machine& t) {  // ( wifi link -- )
    const Cell mode = t.pop();
    const Cell wifi = t.pop();
    Device& d = t.device();
    d.link_wifi = static_cast<int>(wifi);
    d.link_mode = static_cast<int>(mode);
    d.link_set = true;
  });
  m.define("RTC", [](Machine& t) {  // ( year month day hour minute second weekday -- )
    Clock c;
    c.weekday = static_cast<int>(t.pop());
    c.second = static_cast<int>(t.pop());
    c.minute = static_cast<int>(t.pop());
    c.hour = static_cast<int>(t.pop());
    c.day = static_cast<int>(t.pop());
    c.month = static_cast<int>(t.pop());
    c.year = static_cast<int>(t.pop());
    c.set = true;
    t.device().clock = c;
  });
}

// What the terminal shows on its screen; the PC never reads it.
void define_screen_words(Machine& m) {
  for (const char* word : {"THOME", "TMSGCLS", "TLINK", "TOK"}) m.define(word, [](Machine&) {});
  m.define("TBMP", [](Machine& t) { t.pop(); });
}

}  // namespace

void define_link_words(Machine& machine) {
  define_number_reply_words(machine);
  define_setup_words(machine);
  define_screen_words(machine);
}

}  // namespace kyrsim
