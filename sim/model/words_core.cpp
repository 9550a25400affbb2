/*
 * Defines the core Forth words as natives on a Machine, in four groups run by define_core_words:
 * stack, arithmetic, memory and output. Every word takes its arguments off the data stack, top
 * first, and pushes its results; the memory words read and write the device's Memory, and the
 * output words send through the machine. Arguments are popped in reverse order, so the first value
 * pushed is the last popped.
 */
#include <algorithm>

#include "sim/model/forth_number.h"
#include "sim/model/words.h"

namespace kyrsim {

namespace {

void define_stack_words(Machine& m) {
  m.define("DUP", [](Machine& t) {
    const Cell a = t.pop();
    t.push(a);
    t.push(a);
  });
  // Two more copies of the top: the upload's pass uses one for the pointer
  // step and one for the write.
  m.define("DUPDUP", [](Machine& t) {
    // Leaves three copies in all: ( a -- a a a ).
    const Cell a = t.pop();
    for (int i = 0; i < 3; ++i) t.push(a);
  });
  m.define("DROP", [](Machine& t) { t.pop(); });
  m.define("2DROP", [](Machine& t) {
    t.pop();
    t.pop();
  });
  m.define("SWAP", [](Machine& t) {
    const Cell b = t.pop();
    const Cell a = t.pop();
    t.push(b);
    t.push(a);
  });
  m.define("OVER", [](Machine& t) {
    const Cell b = t.pop();
    const Cell a = t.pop();
    t.push(a);
    t.push(b);
    t.push(a);
  });
  m.define("ROT", [](Machine& t) {
    const Cell c = t.pop();
    const Cell b = t.pop();
    const Cell a = t.pop();
    // ( a b c -- b c a ): the third item comes to the top.
    t.push(b);
    t.push(c);
    t.push(a);
  });
  m.define("2DUP", [](Machine& t) {
    const Cell b = t.pop();
    const Cell a = t.pop();
    // ( a b -- a b a b ).
    for (Cell v : {a, b, a, b}) t.push(v);
  });
  m.define(">R", [](Machine& t) { t.push_return(t.pop()); });
  m.define("R>", [](Machine& t) { t.push(t.pop_return()); });
  m.define("R@", [](Machine& t) {
    // The return stack's top is copied onto the data stack and left in place.
    const Cell a = t.pop_return();
    t.push_return(a);
    t.push(a);
  });
  // Empties the data stack (the firmware's reset after a transfer).
  m.define("PRESET", [](Machine& t) { t.clear_stack(); });
}

template <typename Operation>
Native binary(Operation operation) {
  // b is the top and popped first, so a op b keeps Forth order: 10 3 - leaves 7.
  return [operation](Machine& t) {
    const Cell b = t.pop();
    const Cell a = t.pop();
    t.push(operation(a, b));
  };
}

void define_arithmetic_words(Machine& m) {
  m.define("+", binary([](Cell a, Cell b) { return a + b; }));
  m.define("-", binary([](Cell a, Cell b) { return a - b; }));
  m.define("*", binary([](Cell a, Cell b) { return a * b; }));
  m.define("/", [](Machine& t) {
    const Cell b = t.pop();
    const Cell a = t.pop();
    // Both operands are already consumed when a zero divisor throws Abort.
    if (b == 0) throw Abort{};
    // C++ division truncates toward zero: -7 2 / leaves -3, and -7 2 MOD leaves -1.
    t.push(a / b);
  });
  m.define("MOD", [](Machine& t) {
    const Cell b = t.pop();
    const Cell a = t.pop();
    if (b == 0) throw Abort{};
    t.push(a % b);
  });
  m.define("AND", binary([](Cell a, Cell b) { return a & b; }));
  m.define("OR", binary([](Cell a, Cell b) { return a | b; }));
  m.define("XOR", binary([](Cell a, Cell b) { return a ^ b; }));
  m.define("=", binary([](Cell a, Cell b) { return flag(a == b); }));
  m.define("<", binary([](Cell a, Cell b) { return flag(a < b); }));
  m.define(">", binary([](Cell a, Cell b) { return flag(a > b); }));
  m.define("1+", [](Machine& t) { t.push(t.pop() + 1); });
  m.define("1-", [](Machine& t) { t.push(t.pop() - 1); });
  // CELL+ and 4+ both add 4.
  m.define("CELL+", [](Machine& t) { t.push(t.pop() + 4); });
  m.define("4+", [](Machine& t) { t.push(t.pop() + 4); });
  // ( n -- n' ) the room a counted string of n bytes takes, in whole cells:
  // its count byte and text, rounded up to a multiple of 4.
  m.define("+=4", [](Machine& t) { t.push((t.pop() + 1 + 3) / 4 * 4); });
}

void define_memory_words(Machine& m) {
  m.define("!", [](Machine& t) {
    // ( v a -- ): the address is on top, the value beneath it.
    const Cell address = t.pop();
    t.device().memory.set_cell(address, t.pop());
  });
  m.define("@", [](Machine& t) { t.push(t.device().memory.cell(t.pop())); });
  m.define("+!", [](Machine& t) {
    const Cell address = t.pop();
    Memory& memory = t.device().memory;
    // Adds the value under the address to the cell already there.
    memory.set_cell(address, memory.cell(address) + t.pop());
  });
  m.define("C!", [](Machine& t) {
    const Cell address = t.pop();
    // Only the low byte is stored: 1234 C! stores 34.
    t.device().memory.set_byte(address, static_cast<std::uint8_t>(t.pop() & 0xFF));
  });
  m.define("C@", [](Machine& t) { t.push(t.device().memory.byte(t.pop())); });
  m.define("FILL", [](Machine& t) {  // ( a n c -- )
    const auto value = static_cast<std::uint8_t>(t.pop() & 0xFF);
    const Cell count = t.pop();
    // The count is held to 0..0x10000, so a negative count fills nothing.
    t.device().memory.fill(t.pop(), std::clamp<Cell>(count, 0, 0x10000), value);
  });
  m.define("CMOVE", [](Machine& t) {  // ( from to n -- )
    // Same bound as FILL; a negative count moves nothing.
    const Cell count = std::clamp<Cell>(t.pop(), 0, 0x10000);
    const Cell to = t.pop();
    Memory& memory = t.device().memory;
    memory.set_bytes(to, memory.bytes(t.pop(), count));
  });
  // ( a n dest -- dest ) the text as a counted string at dest.
  m.define("PACK$", [](Machine& t) {
    const Cell dest = t.pop();
    // At most 255 bytes, so the count fits its one count byte; longer texts are cut.
    const Cell count = std::clamp<Cell>(t.pop(), 0, 255);
    Memory& memory = t.device().memory;
    // The text is read into its own string before any byte is written, so dest may overlap the
    // source.
    const std::string text = memory.bytes(t.pop(), count);
    memory.set_byte(dest, static_cast<std::uint8_t>(count));
    memory.set_bytes(dest + 1, text);
    t.push(dest);
  });
}

void define_io_words(Machine& m) {
  // Answers with a single "%" byte.
  m.define("ECHO", [](Machine& t) { t.send("%"); });
  m.define("HEX", [](Machine& t) { t.set_base(16); });
  m.define("DECIMAL", [](Machine& t) { t.set_base(10); });
  // The number in the current base followed by one space.
  m.define(".", [](Machine& t) { t.send(forth_number_text(t.pop(), t.base()) + ' '); });
  // Sends only the low byte of the popped value.
  m.define("TX!", [](Machine& t) { t.send(std::string(1, static_cast<char>(t.pop() & 0xFF))); });
  // ( c -- a n ) the text up to the byte c.
  m.define("PARSE", [](Machine& t) {
    const auto [address, text] = t.parse(static_cast<char>(t.pop() & 0xFF));
    // Address first, then the length, so the length ends on top.
    t.push(address);
    t.push(static_cast<Cell>(text.size()));
  });
}

}  // namespace

// The stack words come first; the other groups follow in a fixed order.
void define_core_words(Machine& machine) {
  define_stack_words(machine);
  define_arithmetic_words(machine);
  define_memory_words(machine);
  define_io_words(machine);
}

}  // namespace kyrsim
