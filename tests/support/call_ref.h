// A reference to something callable, for test helpers that call what they
// are given before they return (run this on a program thread, on the board,
// with the device): the callable is neither copied nor kept, so it must
// outlive the call, which every argument of such a helper does.
//
// Why not `const std::function<...>&`: each lambda a test hands to a
// std::function parameter makes the compiler instantiate and generate about a
// dozen functions and their type traits (its handler, manager, invoker), at
// -O0 about 9 ms of a unit's compile per lambda; a CallRef costs two small
// functions.  Where a helper must keep the callable (a hook set for later), it
// stays a std::function.
//
// Anything converts to a CallRef, without the check std::function makes that
// it is callable with these arguments (that check is a third of a CallRef's
// cost): a callable of the wrong kind fails to compile in the thunk below, not
// at the call, and helpers cannot be overloaded on the signature they take.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>

namespace orvtest {

template <class Sig>
class CallRef;

template <class R, class... A>
class CallRef<R(A...)> {
 public:
  // An empty reference, for a helper's "nothing to run" default.
  CallRef() = default;
  CallRef(std::nullptr_t) noexcept {}  // NOLINT
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, CallRef>)
  CallRef(F&& f) noexcept  // NOLINT: converts implicitly, as to std::function
      : obj_(const_cast<void*>(static_cast<const void*>(__builtin_addressof(f)))),
        call_(&thunk<std::remove_reference_t<F>>) {}
  // A function of this signature: its address is all there is to keep.  A
  // null one, and an empty std::function, give an empty reference, so that a
  // helper's `if (fn)` reads as it did for a std::function.
  CallRef(R (*f)(A...)) noexcept  // NOLINT
      : obj_(reinterpret_cast<void*>(f)), call_(f ? &function_thunk : nullptr) {}
  CallRef(std::function<R(A...)>& f) noexcept : CallRef(static_cast<const std::function<R(A...)>&>(f)) {}  // NOLINT
  // A temporary lives to the end of the statement, through the call.
  CallRef(std::function<R(A...)>&& f) noexcept : CallRef(static_cast<const std::function<R(A...)>&>(f)) {}  // NOLINT
  CallRef(const std::function<R(A...)>& f) noexcept  // NOLINT
      : obj_(const_cast<void*>(static_cast<const void*>(&f))),
        call_(f ? &thunk<const std::function<R(A...)>> : nullptr) {}

  R operator()(A... a) const { return call_(obj_, static_cast<A&&>(a)...); }
  explicit operator bool() const { return call_ != nullptr; }

 private:
  template <class F>
  static R thunk(void* obj, A&&... a) {
    if constexpr (std::is_void_v<R>)
      (*static_cast<F*>(obj))(static_cast<A&&>(a)...);  // a result, if any, is dropped as std::function drops it
    else
      return (*static_cast<F*>(obj))(static_cast<A&&>(a)...);
  }
  static R function_thunk(void* obj, A&&... a) { return reinterpret_cast<R (*)(A...)>(obj)(static_cast<A&&>(a)...); }
  void* obj_ = nullptr;
  R (*call_)(void*, A&&...) = nullptr;
};

}  // namespace orvtest
