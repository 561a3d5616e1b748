# Warnings are errors, for our own targets only.
add_library(pellisar_warnings INTERFACE)
target_compile_options(pellisar_warnings INTERFACE
  -Wall -Wextra -Werror -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wformat=2 -Wimplicit-fallthrough -Wno-missing-field-initializers)

if(PELLISAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Each of our targets takes the warnings and the project's include layout.
function(pellisar_target target)
  target_link_libraries(${target} PRIVATE pellisar_warnings)
endfunction()
