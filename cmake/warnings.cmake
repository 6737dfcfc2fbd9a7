# Warnings every target of ours is built with; third-party headers come in as system headers.
add_library(tavik_warnings INTERFACE)
target_compile_options(tavik_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion)
