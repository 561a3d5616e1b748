// The trace of the fuzz build's programs that are no fuzz target: nothing. A fuzz target links
// coverage.cpp, whose definition comes first, so this one is never taken from the library there.

extern "C" __attribute__((weak)) void __sanitizer_cov_trace_pc() {}
