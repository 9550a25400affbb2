// Messages written whole, with placeholders where the values go, so that
// each language orders them as it needs: "可存 {1} 笔, 共 {2} 笔".
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kyr {

// The pattern with every {n} replaced by the n-th value (counted from 1);
// a placeholder may come more than once and in any order. A value goes in
// as it is: braces inside it are never read as placeholders. A {n} without
// a value, and every other brace, stays as it is written, so that a
// missing value shows in the message instead of vanishing.
std::wstring fill_in(std::wstring_view pattern, std::span<const std::wstring_view> values);

}  // namespace kyr
