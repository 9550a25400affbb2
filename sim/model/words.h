// The terminal's dictionary, in groups. Each group defines its words on a
// machine; Terminal defines them all.
#pragma once

#include "sim/model/machine.h"

namespace kyrsim {

// Stack, arithmetic, memory, number base, output, parsing.
void define_core_words(Machine& machine);
// The link: speed change, number replies, id, flash type, link options,
// clock, screen words.
void define_link_words(Machine& machine);
// The flash buffer, flash writes and erases, the pointers I, J and K.
void define_flash_words(Machine& machine);
// The record store: its variables, clearing, and the blocks of the download.
void define_record_words(Machine& machine);
// What the system update stores: setting slots, messages, network texts,
// forms.
void define_settings_words(Machine& machine);

// 0 or -1, as Forth's comparisons give.
inline Cell flag(bool value) { return value ? -1 : 0; }

}  // namespace kyrsim
