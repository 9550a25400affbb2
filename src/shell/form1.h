// Form1: the window's event procedures and the start of the program.
#pragma once

#include "platform/window.h"
#include "session/state.h"

namespace kyr {

// Start-up: language, single instance, msg.txt, the READ command, the PC
// clock, captions, and the first search pass (before the window shows).
void Form_Load(State& state);
// Timer1: another search pass while none found the terminal; the speed
// change and start-up on the tick after the one that did.
void Timer1_Timer(State& state);
// Service entry: the service code reveals the clear-data button.
void Form_DblClick(State& state);
// The user closes the window: "CLOSE" in msg.txt.
[[noreturn]] void Form_Unload(State& state);

// After start-up: runs the operation the command word names; a word that
// names none ends with "OK". Does nothing for an empty command line.
void dispatch_command(State& state);

// Routes the window's events to the procedures above and to the operations,
// each through the frame that reports its failure.
class Form1 : public WindowEvents {
 public:
  explicit Form1(State& state) : state_(state) {}
  void on_timer() override;
  void on_click(Button button) override;
  void on_double_click() override;
  void on_close() override;

 private:
  State& state_;
};

// The whole program on its devices: Form_Load, then the window's event loop
// until the program ends. Returns the exit status for main().
int run_program(Devices devices, const VariantProfile& profile, std::wstring command_line,
                std::filesystem::path program_dir);

}  // namespace kyr
