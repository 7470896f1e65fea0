#include "rtl/raise.hpp"

#include <cxxabi.h>
#include <unwind.h>

#include <algorithm>
#include <new>
#include <typeinfo>

#include "rtl/runerrors.hpp"
#include "rtl/system.hpp"

namespace {

thread_local raiserecord tforeign;
thread_local bool tpending = false;
thread_local void* tpendingaddress = nullptr;
thread_local void* tpendingframe = nullptr;

// The call instruction that a return address follows. A throw is raised there:
// the return address itself may already lie on the next line, or in the next
// routine, since nothing returns from a throw.
void* callsite(void* returnaddress) {
  const auto* next = static_cast<const unsigned char*>(returnaddress);
#if defined(__x86_64__) || defined(__i386__)
  if (next[-5] == 0xE8) return const_cast<unsigned char*>(next - 5);  // call rel32
  if (next[-6] == 0xFF && next[-5] == 0x15) return const_cast<unsigned char*>(next - 6);  // call *mem
#endif
  return const_cast<unsigned char*>(next - 1);  // still inside the call
}

// The same test a handler for `base&` makes, so that any base path (also a
// non-first base) is found; `object` is adjusted to that base.
bool isa(const std::type_info& base, const std::type_info* type, void*& object) {
  return base.__do_catch(type, &object, 1);
}

// The return addresses that the unwinder finds beyond the frame that resumes
// at `returnaddress`, innermost first, at most `max`.
int unwoundcallers(void* returnaddress, void** callers, int max) {
  struct walk {
    void* returnaddress;
    void** callers;
    int max;
    int count;
    bool found;
  } w{returnaddress, callers, max, 0, false};
  _Unwind_Backtrace(
      [](_Unwind_Context* context, void* data) {
        auto& w = *static_cast<walk*>(data);
        void* const ip = reinterpret_cast<void*>(_Unwind_GetIP(context));
        if (!ip) return _URC_END_OF_STACK;
        if (!w.found) {
          w.found = ip == w.returnaddress;
          return _URC_NO_REASON;
        }
        w.callers[w.count++] = ip;
        return w.count < w.max ? _URC_NO_REASON : _URC_END_OF_STACK;
      },
      &w);
  return w.count;
}

// The callers of a throw whose call returns to `returnaddress`. The frame
// chain, unless a library threw: the libraries keep no chain, and following
// it would skip them and the program's routine that called into them.
int throwcallers(void* returnaddress, void* frame, void** callers) {
  if (!inprogramimage(returnaddress))
    if (const int n = unwoundcallers(returnaddress, callers, Exception::maxcallers); n > 0) return n;
  return walkcallers(frame, callers, Exception::maxcallers);
}

void record(void* object, const std::type_info* type, void* address, void* const* callers, int count) {
  void* base = object;
  if (isa(typeid(Exception), type, base)) {
    auto* e = static_cast<Exception*>(base);
    if (!e->raised()) e->setraise(address, callers, count);  // a copy of one already raised keeps its place
  } else {
    tforeign.address = address;
    tforeign.count = count;
    std::copy_n(callers, count, tforeign.callers);
  }
}

}  // namespace

void raisethrow(void* object, std::type_info* type, throwdestructor destructor, void* returnaddress,
                void* frame) {
  void* address = callsite(returnaddress);
  void* callers[Exception::maxcallers];
  int count = 0;
  if (tpending) {
    tpending = false;
    address = tpendingaddress;
    count = walkcallers(tpendingframe, callers, Exception::maxcallers);
  } else {
    count = throwcallers(returnaddress, frame, callers);
  }
  if (void* base = object; isa(typeid(std::bad_alloc), type, base)) {
    // The heap could not serve a request: the run-time's heap overflow, which
    // raises the one out-of-memory object made at start instead. The hook is
    // the run-time's own, given the callers that the frame chain would miss;
    // without it the error ends the program.
    if (destructor) destructor(object);
    abi::__cxa_free_exception(object);
    if (errorproc) runerrortoexcept(203, address, callers, count);
    runerror(203, address, frame);
  }
  record(object, type, address, callers, count);
}

void setnextraise(void* address, void* frame) {
  tpendingaddress = address;
  tpendingframe = frame;
  tpending = true;
}

raiserecord caughtraise(const std::exception_ptr& object) {
  raiserecord r;
  if (!object) return r;
  try {
    std::rethrow_exception(object);
  } catch (const Exception& e) {
    r.address = e.raiseaddress();
    r.count = e.callercount();
    for (int i = 0; i < r.count; ++i) r.callers[i] = e.calleraddresses()[i];
  } catch (...) {
    r = tforeign;
  }
  return r;
}
