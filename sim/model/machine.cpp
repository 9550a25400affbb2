/*
 * Runs a small Forth over text lines: continue_line reads words and either interprets them or
 * compiles them into the open definition, and run() steps colon words on an explicit instruction
 * pointer and a return stack that also holds FOR counts and >R values. A KEY with no byte makes
 * run() return with ip_ still on the call, so key() can hand the byte over and resume where it
 * stopped. An Abort or a runaway resets the machine and drops the rest of the line. Each Word
 * lives in words_ as long as the machine does, so compiled calls still reach it after a
 * redefinition.
 */
#include "sim/model/machine.h"

#include "sim/model/forth_number.h"

namespace kyrsim {

namespace {

// The PC never needs more: the deepest use is an upload pass leaving two
// cells per record past the flash limit, some 160 records a block.
constexpr std::size_t kMaxStack = 1024;
constexpr std::size_t kMaxReturnStack = 256;
// Far beyond any pass over a 4 KB buffer; a loop that runs this long never
// ends.
constexpr long kMostSteps = 5'000'000;

// A word ran past kMostSteps.
struct Runaway {};

}  // namespace

// For a literal, value holds the number; for the branches and loop_next, it holds an index into
// the same word's code. The word field is set only for a call.
struct Machine::Instruction {
  enum class Op { call, literal, branch, branch_if_zero, loop_start, loop_next, exit };
  Op op;
  Cell value = 0;  // the literal, or the branch target
  const Word* word = nullptr;
};

struct Machine::Word {
  std::string name;
  Native native;  // empty for a colon definition
  std::vector<Instruction> code;
  bool reads_key = false;
};

// Return addresses and the numbers FOR, >R put there share one stack, as in
// the firmware: R> inside a FOR loop takes the loop's count.
struct Machine::ReturnItem {
  // is_frame tells return addresses apart from plain values: pop_return refuses a frame and
  // leave_word refuses a value, so either mismatch aborts instead of mixing the two.
  bool is_frame = false;
  const Word* word = nullptr;  // nullptr: back to the line
  std::size_t ip = 0;
  Cell value = 0;
};

// orig marks a forward branch whose target is patched later, dest marks a BEGIN target, and loop
// marks the first body instruction after FOR.
struct Machine::Control {
  enum class Kind { orig, dest, loop };
  Kind kind;
  std::size_t at;
};

// KEY gets no native action: execute wraps it in top_ like a colon word, so that run() can pause
// on it even when it comes straight from the line.
Machine::Machine(Device& device) : device_(device), top_(std::make_unique<Word>()) {
  auto key = std::make_unique<Word>();
  key->name = "KEY";
  key->reads_key = true;
  dictionary_["KEY"] = key.get();
  words_.push_back(std::move(key));
}

Machine::~Machine() = default;

void Machine::define(const std::string& name, Native action) {
  auto word = std::make_unique<Word>();
  word->name = name;
  word->native = std::move(action);
  dictionary_[name] = word.get();
  words_.push_back(std::move(word));
}

Cell Machine::pop() {
  if (stack_.empty()) throw Abort{};
  const Cell value = stack_.back();
  stack_.pop_back();
  return value;
}

void Machine::push(Cell value) {
  if (stack_.size() >= kMaxStack) throw Abort{};
  stack_.push_back(value);
}

Cell Machine::pop_return() {
  if (return_stack_.empty() || return_stack_.back().is_frame) throw Abort{};
  const Cell value = return_stack_.back().value;
  return_stack_.pop_back();
  return value;
}

void Machine::push_return(Cell value) {
  if (return_stack_.size() >= kMaxReturnStack) throw Abort{};
  return_stack_.push_back(ReturnItem{false, nullptr, 0, value});
}

// With the line "AB,CD" and in_ at 0, parse(',') yields kInputAddress and "AB" and sets in_ to 3;
// when there is no delimiter, in_ ends at the line end.
std::pair<Cell, std::string_view> Machine::parse(char delimiter) {
  const std::size_t start = std::min(in_, line_.size());
  std::size_t end = line_.find(delimiter, start);
  if (end == std::string::npos) end = line_.size();
  in_ = std::min(end + 1, line_.size());
  return {kInputAddress + static_cast<Cell>(start), std::string_view(line_).substr(start, end - start)};
}

std::optional<std::string> Machine::next_word() {
  while (in_ < line_.size() && static_cast<unsigned char>(line_[in_]) <= ' ') ++in_;
  if (in_ >= line_.size()) return std::nullopt;
  const std::size_t start = in_;
  while (in_ < line_.size() && static_cast<unsigned char>(line_[in_]) > ' ') ++in_;
  std::string word = line_.substr(start, in_ - start);
  if (in_ < line_.size()) ++in_;  // the blank after a word belongs to it
  return word;
}

Machine::Status Machine::interpret_line(std::string_view line) {
  line_.assign(line);
  in_ = 0;
  device_.memory.set_input(line);
  if (!compiling()) stack_.clear();
  return continue_line();
}

Machine::Status Machine::key(std::uint8_t byte) {
  key_ = byte;
  return continue_line();
}

Machine::Status Machine::continue_line() {
  try {
    for (;;) {
      // A colon word that KEY left paused resumes before any more of the line is read.
      if (running_ && run() == Status::waiting_for_key) return Status::waiting_for_key;
      const std::optional<std::string> word = next_word();
      if (!word) return Status::done;
      if (compiling()) {
        compile(*word);
      } else {
        interpret(*word);
      }
    }
  } catch (const Abort&) {
    // reset moves in_ to the line end, so nothing more of this line runs.
    reset();
  } catch (const Runaway&) {
    reset();
    // hung_ is never cleared here, so it reports any runaway since construction.
    hung_ = true;
  }
  return Status::done;
}

void Machine::reset() {
  stack_.clear();
  return_stack_.clear();
  definition_.reset();
  control_.clear();
  running_ = false;
  waiting_for_key_ = false;
  key_.reset();
  in_ = line_.size();
}

void Machine::interpret(const std::string& word) {
  // ":" is tested before the dictionary, so no definition can replace it.
  if (word == ":") {
    start_definition();
  } else if (const auto found = dictionary_.find(word); found != dictionary_.end()) {
    execute(found->second);
  } else if (const auto number = parse_forth_number(word, base_)) {
    push(*number);
  } else {
    unknown_words_.push_back(word);
  }
}

// The new word enters the dictionary only at ";", so its own name inside the body finds an earlier
// word of that name, or none at all.
void Machine::start_definition() {
  const std::optional<std::string> name = next_word();
  if (!name) throw Abort{};
  definition_ = std::make_unique<Word>();
  definition_->name = *name;
}

void Machine::end_definition() {
  // An unbalanced IF, BEGIN or FOR aborts, and the abort also discards the definition.
  if (!control_.empty()) throw Abort{};
  // The closing exit makes run() return to the caller's frame.
  definition_->code.push_back(Instruction{Instruction::Op::exit});
  dictionary_[definition_->name] = definition_.get();
  words_.push_back(std::move(definition_));
}

void Machine::compile(const std::string& word) {
  using Op = Instruction::Op;
  std::vector<Instruction>& code = definition_->code;
  if (compile_control(word)) return;
  if (const auto found = dictionary_.find(word); found != dictionary_.end()) {
    code.push_back(Instruction{Op::call, 0, found->second});
  } else if (const auto number = parse_forth_number(word, base_)) {
    code.push_back(Instruction{Op::literal, *number});
  } else {
    unknown_words_.push_back(word);
  }
}

// The words that shape a definition rather than run in it.
bool Machine::compile_control(const std::string& word) {
  using Op = Instruction::Op;
  using Kind = Control::Kind;
  std::vector<Instruction>& code = definition_->code;
  // Pops the innermost open structure, which must be of the given kind: THEN after BEGIN, or NEXT
  // after IF, aborts.
  auto open = [this](Kind kind) {
    if (control_.empty() || control_.back().kind != kind) throw Abort{};
    const std::size_t at = control_.back().at;
    control_.pop_back();
    return at;
  };
  auto here = [&code] { return static_cast<Cell>(code.size()); };
  if (word == ";") {
    end_definition();
  } else if (word == "IF") {
    control_.push_back({Kind::orig, code.size()});
    code.push_back(Instruction{Op::branch_if_zero});
  } else if (word == "ELSE") {
    // For ": T IF 1 ELSE 2 THEN ;", IF puts branch_if_zero at 0, ELSE puts a branch at 2 and
    // points 0 at 3, and THEN points 2 at 4, where ";" adds exit.
    const std::size_t if_at = open(Kind::orig);
    control_.push_back({Kind::orig, code.size()});
    code.push_back(Instruction{Op::branch});
    code[if_at].value = here();
  } else if (word == "THEN") {
    code[open(Kind::orig)].value = here();
  } else if (word == "BEGIN") {
    control_.push_back({Kind::dest, code.size()});
  } else if (word == "AGAIN" || word == "UNTIL") {
    const auto target = static_cast<Cell>(open(Kind::dest));
    code.push_back(Instruction{word == "AGAIN" ? Op::branch : Op::branch_if_zero, target});
  } else if (word == "FOR") {
    // The loop entry is recorded after loop_start, so NEXT jumps back to the body and not to the
    // instruction that takes the count.
    code.push_back(Instruction{Op::loop_start});
    control_.push_back({Kind::loop, code.size()});
  } else if (word == "NEXT") {
    code.push_back(Instruction{Op::loop_next, static_cast<Cell>(open(Kind::loop))});
  } else if (word == "EXIT") {
    code.push_back(Instruction{Op::exit});
  } else {
    return false;
  }
  return true;
}

void Machine::execute(const Word* word) {
  if (word->native) {
    word->native(*this);
    return;
  }
  // top_ holds a single call, so the callee returns into top_ at index 1, past its end; leave_word
  // then pops the base frame, which has no word, and stops running. run() itself starts on the
  // next pass of continue_line.
  top_->code = {Instruction{Instruction::Op::call, 0, word}};
  return_stack_.push_back(ReturnItem{true, nullptr, 0, 0});
  word_ = top_.get();
  ip_ = 0;
  running_ = true;
}

void Machine::leave_word() {
  if (return_stack_.empty() || !return_stack_.back().is_frame) throw Abort{};
  const ReturnItem frame = return_stack_.back();
  return_stack_.pop_back();
  if (frame.word == nullptr) {
    running_ = false;
    return;
  }
  word_ = frame.word;
  ip_ = frame.ip;
}

Machine::Status Machine::run() {
  using Op = Instruction::Op;
  waiting_for_key_ = false;
  // steps restarts on each call, so the limit applies to each stretch between KEY pauses.
  for (long steps = 0; running_; ++steps) {
    if (steps > kMostSteps) throw Runaway{};
    if (ip_ >= word_->code.size()) {
      leave_word();
      continue;
    }
    const Instruction& instruction = word_->code[ip_];
    switch (instruction.op) {
      case Op::call: {
        const Word* callee = instruction.word;
        if (callee->reads_key) {
          // Returning with ip_ still on the call means the resumed run() retries this same KEY.
          if (!key_) {
            waiting_for_key_ = true;
            return Status::waiting_for_key;
          }
          push(*key_);
          key_.reset();
          ++ip_;
        } else if (callee->native) {
          ++ip_;
          callee->native(*this);
        } else {
          // Only colon calls nest here; the depth limit is checked directly because push_return
          // builds value items, not frames.
          if (return_stack_.size() >= kMaxReturnStack) throw Abort{};
          return_stack_.push_back(ReturnItem{true, word_, ip_ + 1, 0});
          word_ = callee;
          ip_ = 0;
        }
        break;
      }
      case Op::literal:
        push(instruction.value);
        ++ip_;
        break;
      case Op::branch:
        ip_ = static_cast<std::size_t>(instruction.value);
        break;
      case Op::branch_if_zero:
        ip_ = pop() == 0 ? static_cast<std::size_t>(instruction.value) : ip_ + 1;
        break;
      case Op::loop_start:
        push_return(pop());
        ++ip_;
        break;
      case Op::loop_next: {
        // FOR n ... NEXT runs its body n times.
        const Cell count = pop_return() - 1;
        if (count > 0) {
          push_return(count);
          ip_ = static_cast<std::size_t>(instruction.value);
        } else {
          ++ip_;
        }
        break;
      }
      case Op::exit:
        leave_word();
        break;
    }
  }
  return Status::done;
}

}  // namespace kyrsim
