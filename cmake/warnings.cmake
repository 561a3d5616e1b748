# Warnings are errors, for our own targets only.
add_library(pellisar_warnings INTERFACE)
target_compile_options(pellisar_warnings INTERFACE
  -Wall -Wextra -Werror -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wformat=2 -Wimplicit-fallthrough -Wno-missing-field-initializers)

if(PELLISAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PELLISAR_THREAD_SANITIZE)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Each of our targets takes the warnings and the project's include layout.
function(pellisar_target target)
  target_link_libraries(${target} PRIVATE pellisar_warnings)
endfunction()

# GCC 12 warns wrongly about overlapping copies inside std::string concatenation at -O3 (the Windows
# build's optimisation); its successors no longer do.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(pellisar_warnings INTERFACE -Wno-restrict)
endif()
