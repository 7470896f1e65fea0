#include "rtl/raise.hpp"

#include <typeinfo>

namespace {

thread_local raiserecord tforeign;
thread_local bool tpending = false;
thread_local void* tpendingaddress = nullptr;
thread_local void* tpendingframe = nullptr;

}  // namespace

void recordraise(void* object, const std::type_info* type, void* address, void* frame) {
  if (tpending) {
    tpending = false;
    address = tpendingaddress;
    frame = tpendingframe;
  }
  void* base = object;
  // The same test a handler for `Exception&` makes, so that any base path
  // (also a non-first base) is found and the pointer adjusted to it.
  if (typeid(Exception).__do_catch(type, &base, 1)) {
    auto* e = static_cast<Exception*>(base);
    if (e->raised()) return;  // a copy of one already raised keeps its place
    void* callers[Exception::maxcallers];
    const int n = walkcallers(frame, callers, Exception::maxcallers);
    e->setraise(address, callers, n);
  } else {
    tforeign.address = address;
    tforeign.count = walkcallers(frame, tforeign.callers, Exception::maxcallers);
  }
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
