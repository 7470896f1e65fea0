#pragma once
// Routines that fault the processor or fail a heap request, for the tests of
// the run-time's fault handling on each platform. Each is a routine of its
// own, never inlined, so that a test can tell the raise place by its address
// or its name; they lie in this folder, whose routines the tests' line
// information counts as the program's own.
#include <gtest/gtest.h>

#include <exception>

#include "rtl/exception.hpp"

namespace faulting {

void writenull();
void dividebyzero();
void overflowfloat();
// Recurses until the stack overflows.
int recurse(int n);
// Asks the heap for far more memory than there is.
void allocatetoomuch();

}  // namespace faulting

// Faults turned into the run-time's exceptions for the test.
class faultsfixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The run-time's exception object that p holds; null for any other exception.
const Exception* objectof(const std::exception_ptr& p);
