#pragma once
// What the platforms' stack walks share: the calling thread's stack, learnt
// once per thread, and the frame chain of the ABIs that keep one (64-bit
// Linux, 32-bit Windows), where each frame holds the caller's frame pointer
// and then the return address.
#include <cstddef>
#include <cstdint>

// Whether the bytes [address, address + size) lie in the calling thread's
// stack.
bool onthreadstack(uintptr_t address, size_t size);

// walkcallers over the frame chain from the frame pointer `frame`.
int walkframechain(void* frame, void** callers, int max);

// The platform's part: the calling thread's stack as the operating system
// reports it, [low, high); both stay 0 when it cannot tell.
void systemthreadstack(uintptr_t& low, uintptr_t& high);
