// GCC's `-fsanitize-coverage=trace-pc` calls this at every basic block of the instrumented code; the
// pair of the previous and this block's address marks an edge in AFL's map, as AFL's own
// instrumentation does. Built without the instrumentation itself.

#include <cstdint>

extern "C" std::uint8_t* __afl_area_ptr;

namespace {

constexpr std::uintptr_t map_mask = (1u << 16) - 1;  // the fuzzer's default map of 64 KiB
thread_local std::uintptr_t previous = 0;

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const auto location = (here ^ (here >> 16)) & map_mask;
  ++__afl_area_ptr[location ^ previous];
  previous = location >> 1;
}
