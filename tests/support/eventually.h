#pragma once
// Waiting for a state another thread brings about, with a generous bound so
// that a fault fails the test instead of hanging it.

#include <cstdint>
#include <functional>

namespace TestWait {

// Bound in milliseconds for anything that should happen "soon".
constexpr std::int32_t Patience = 10000;

// Polls until the condition holds (true) or the bound passes (false).
bool eventually(const std::function<bool()>& condition, std::int32_t milliseconds = Patience);

} // namespace TestWait
