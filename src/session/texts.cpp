/*
 * Picks a text's variant from the state's language flag.
 */
#include "session/texts.h"

#include "session/state.h"

namespace kyr {

std::wstring_view tr(const State& state, const Text& text) {
  return state.lang_tw ? text.traditional : text.simplified;
}

}  // namespace kyr
