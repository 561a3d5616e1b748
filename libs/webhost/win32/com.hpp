#pragma once
// A COM interface pointer that is released when it goes: what the shell's dialogs and the browser view
// hand out. It moves but never copies, so that each reference is released once.

#include <utility>

namespace webhost::win32 {

template <typename T>
struct Held {
  T* pointer = nullptr;
  Held() = default;
  Held(Held&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
  Held& operator=(Held&& other) noexcept {
    if (this != &other) {
      reset();
      pointer = std::exchange(other.pointer, nullptr);
    }
    return *this;
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { reset(); }
  void reset() {
    if (pointer) std::exchange(pointer, nullptr)->Release();
  }
  T* operator->() const { return pointer; }
  // Where a call that hands out a pointer writes it.
  T** put() { return &pointer; }
};

}  // namespace webhost::win32
