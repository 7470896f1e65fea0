#pragma once
// Runs a clean-up when a scope is left, also when it is left by an exception:
//   finally clear{[&] { busy = false; }};
template <class F>
struct finally {
  F f;
  ~finally() { f(); }
};
template <class F>
finally(F) -> finally<F>;
