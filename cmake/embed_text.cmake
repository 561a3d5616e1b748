# Writes INPUT into OUTPUT as a C++ string_view named NAME, for files compiled into a program.
file(READ ${INPUT} content)
file(WRITE ${OUTPUT} "#pragma once\n#include <string_view>\ninline constexpr std::string_view ${NAME} = R\"pellisar(${content})pellisar\";\n")
