#pragma once
// A shortage of memory is a failure like any other: the work that met it fails with std::bad_alloc
// and the program goes on. Unwinding needs a little memory of its own (the JSON library allocates
// while it frees a value, where an exception ends the program), so a reserve is held back and let
// go at the first allocation that fails, which then fails as it would have.

namespace base {

// Holds the reserve back again if it is not held, and from the first call on lets it go at a
// shortage. Cheap when the reserve is held; called before each command.
void keep_memory_reserve();

}  // namespace base
