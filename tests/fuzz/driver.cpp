// Runs a fuzz target on one input after another in one process (AFL++'s persistent mode, with the
// input in shared memory), started once the program is ready (its deferred fork server); outside the
// fuzzer, once on the file named on the command line, else on standard input, as a crash report
// replays. The build has GCC's `-fsanitize-coverage=trace-pc`: coverage.cpp turns each call into
// AFL's edge map, and AFL++'s runtime, linked in, gives the fork server, the loop and the input.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// AFL++'s runtime, and the signatures by which the fuzzer knows a persistent, deferred, shared-memory
// program without running it.
extern "C" {
int __afl_persistent_loop(unsigned int);
void __afl_manual_init();
extern unsigned int* __afl_fuzz_len;
extern unsigned char* __afl_fuzz_ptr;
__attribute__((visibility("default"), used)) int __afl_sharedmem_fuzzing = 1;
}
__attribute__((used)) volatile const char* persistent_signature = "##SIG_AFL_PERSISTENT##";
__attribute__((used)) volatile const char* deferred_signature = "##SIG_AFL_DEFER_FORKSRV##";

namespace {

// Inputs before the process starts anew: the targets keep no state, and a fresh process now and
// then bounds what a slow leak would gather.
constexpr unsigned int inputs_per_process = 10000;

std::string read_all(int argc, char** argv) {
  if (argc > 1) {
    std::ifstream file(argv[1], std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
  std::string input;
  char block[65536];
  for (ssize_t got; (got = ::read(0, block, sizeof block)) > 0;) input.append(block, static_cast<std::size_t>(got));
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  __afl_manual_init();
  while (__afl_persistent_loop(inputs_per_process)) {
    if (__afl_fuzz_ptr != nullptr) {
      // The fuzzer's copy is changed by the next input: the target gets its own, of exactly the size.
      const std::vector<std::uint8_t> input(__afl_fuzz_ptr, __afl_fuzz_ptr + *__afl_fuzz_len);
      LLVMFuzzerTestOneInput(input.data(), input.size());
    } else {
      const auto input = read_all(argc, argv);
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
  }
  return 0;
}
