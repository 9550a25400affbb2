// What the frame (shell/frame.h) and an operation tell each other: how the
// run was started, and what the operation leaves to show when it succeeded.
//
// The frame alone knows whether a command word started the run. An
// operation that must act differently without anybody at the screen (ask no
// question, tell the calling program a line) is told so in its RunContext;
// everything a person sees at the end (the box, the buttons back, a folder
// opened) it returns as an Outcome, which the frame shows, or replaces with
// "OK" in msg.txt for a command word.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/window.h"

namespace kyr {

struct State;

// What the frame gives an operation besides the state.
struct RunContext {
  // A command word started the run: nobody is at the screen to answer a
  // question or to confirm a box.
  bool unattended = false;
  // What follows the command word of an operation that takes an argument
  // (READ's identifier); empty otherwise.
  std::wstring argument;
};

// What a successful operation leaves for a person at the screen, shown in
// this order. An unattended run shows none of it.
struct Outcome {
  // The box that says what was done; none when the text is empty.
  BoxIcon icon = BoxIcon::information;
  std::wstring title;
  std::wstring text;
  // The buttons come back (bt_dis) once the box is confirmed.
  bool buttons_back = false;
  // A folder to open in the file manager then (the download's data).
  std::optional<std::filesystem::path> folder;
  // What the operation still does last (the download prunes old backups).
  std::function<void(State&)> afterwards;
};

}  // namespace kyr
