/*
 * Picks the Traditional text when lang_tw is set, else the Simplified.
 */
#include "shell/texts.h"

#include "shell/state.h"

namespace kyr {

std::wstring_view tr(const State& state, const Text& text) {
  return state.lang_tw ? text.traditional : text.simplified;
}

}  // namespace kyr
