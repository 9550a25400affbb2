// The terminal's interpreter: a small Forth with a data stack, a return
// stack, colon definitions with IF ELSE THEN, BEGIN AGAIN UNTIL and FOR NEXT,
// and KEY, which reads raw bytes from the line.
//
// How it runs. A line is interpreted word by word: a known word runs (or is
// compiled while a definition is open), anything else is read as a number
// in the current base, and what is neither is ignored (the real terminal
// prints an error the PC never reads). A definition may span lines; the
// compiler's own bookkeeping survives the line end as Forth's would. Colon
// words run on an explicit instruction pointer and return stack rather than
// on C++ recursion, so that KEY can stop the machine half-way when no byte
// is there and let it go on when the next byte arrives: that is how the
// upload's block transfer reads binary bytes up to its 00 byte.
//
// In interpret state the data stack is emptied at the start of every line,
// so that the arguments of a word the model does not know cannot shift the
// arguments of later lines. A word that finds too few numbers abandons the
// rest of its line, as the firmware's error handler does; so does a stack
// that would grow past any use the PC has for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sim/model/device.h"
#include "sim/model/memory.h"

namespace kyrsim {

class Machine;
using Native = std::function<void(Machine&)>;

// What the firmware's error handler does: the rest of the line is dropped,
// an open definition is abandoned and both stacks are emptied.
struct Abort {};

class Machine {
 public:
  enum class Status { done, waiting_for_key };

  explicit Machine(Device& device);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  Device& device() { return device_; }
  const Device& device() const { return device_; }

  // Interprets one line (without its CR); stops early when a word waits for
  // a byte from the line.
  Status interpret_line(std::string_view line);
  // Hands the waiting word its byte and goes on.
  Status key(std::uint8_t byte);
  bool waiting_for_key() const { return waiting_for_key_; }
  bool compiling() const { return definition_ != nullptr; }
  // A word ran far longer than anything the PC sends could make it: the real
  // terminal would hang there for good.
  bool hung() const { return hung_; }
  // The words that were neither defined nor a number, in the order met.
  const std::vector<std::string>& unknown_words() const { return unknown_words_; }

  // What the terminal has sent since the last call.
  std::string take_output() { return std::exchange(output_, {}); }
  void send(std::string_view bytes) { output_.append(bytes); }

  Cell pop();
  void push(Cell value);
  void clear_stack() { stack_.clear(); }
  Cell pop_return();
  void push_return(Cell value);

  int base() const { return base_; }
  void set_base(int base) { base_ = base; }

  // The text from the parse position up to `delimiter` (or the line end),
  // and its address; the parse position moves past the delimiter.
  std::pair<Cell, std::string_view> parse(char delimiter);

  void define(const std::string& name, Native action);

 private:
  struct Word;
  struct Instruction;
  struct ReturnItem;
  struct Control;

  Status continue_line();
  std::optional<std::string> next_word();
  void interpret(const std::string& word);
  void compile(const std::string& word);
  bool compile_control(const std::string& word);
  void start_definition();
  void end_definition();
  void execute(const Word* word);
  Status run();
  void leave_word();
  void reset();

  Device& device_;
  int base_ = 10;
  std::vector<Cell> stack_;
  std::vector<ReturnItem> return_stack_;
  std::unordered_map<std::string, Word*> dictionary_;
  std::vector<std::unique_ptr<Word>> words_;  // every word ever defined
  std::unique_ptr<Word> definition_;          // the one being compiled
  std::vector<Control> control_;              // open IF, BEGIN, FOR
  std::unique_ptr<Word> top_;                 // runs a colon word from the line
  const Word* word_ = nullptr;                // running colon word
  std::size_t ip_ = 0;
  bool running_ = false;
  bool waiting_for_key_ = false;
  std::optional<std::uint8_t> key_;
  bool hung_ = false;
  std::string line_;
  std::size_t in_ = 0;  // parse position in line_
  std::string output_;
  std::vector<std::string> unknown_words_;
};

}  // namespace kyrsim
