// How a failure reaches the user, and how the program ends.
//
// Code below the frame (shell/frame.h) never shows the final box or writes
// msg.txt on its own account: it throws an OperationError, and the frame
// turns it into a box or the "Error: " line, by whether a command word runs.
// Ending the program is a ProgramEnd exception, in the real program and in
// tests alike: exit_msg writes msg.txt and throws it, the frame passes it
// outward through every nested event, and main() returns its status. So
// everything an operation must finish (a file flushed, a temporary file
// removed) finishes the same way under test as in production.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/serial_port.h"
#include "platform/system.h"

namespace kyr {

struct State;

// A failure to report to the user; it ends the program.
struct OperationError {
  std::wstring title;  // the box's title in an interactive run
  std::wstring text;   // the box's text; "Error: " + text in msg.txt
  // msg.txt's text where it differs from the box's.
  std::wstring outcome_text = {};
};

// Throws the operation's own failure under the general error box's title
// ("error"); "Error: " + text in msg.txt.
[[noreturn]] void refuse(std::wstring text);

// The program ends with this status. What it had to say is said by then.
struct ProgramEnd {
  ExitStatus status;
};

// A sequence of steps that go on past a failing port or file operation and
// report the last failure once, at a fixed point.
class RememberedFailure {
 public:
  explicit RememberedFailure(const State& state) : state_(state) {}

  // Runs the step; a file or port failure is remembered, not thrown.
  template <typename Step>
  void run(Step step) {
    try {
      step();
    } catch (const FileError& error) {
      remember(error);
    } catch (const PortError& error) {
      remember(error);
    } catch (const LinkLost& error) {
      remember(error);
    }
  }
  void forget() { last_.reset(); }
  // Throws OperationError under the title when a failure is remembered.
  void report(std::wstring_view title) const;

 private:
  void remember(const FileError& error);
  void remember(const std::runtime_error& error);

  const State& state_;
  std::optional<std::wstring> last_;
};

}  // namespace kyr
