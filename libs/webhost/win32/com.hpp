#pragma once
// A COM interface pointer that is released when it goes: what the shell's dialogs and the browser view
// hand out.

namespace webhost::win32 {

template <typename T>
struct Held {
  T* pointer = nullptr;
  ~Held() {
    if (pointer) pointer->Release();
  }
  T* operator->() const { return pointer; }
  // Where a call that hands out a pointer writes it.
  T** put() { return &pointer; }
};

}  // namespace webhost::win32
