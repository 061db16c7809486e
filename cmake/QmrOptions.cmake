# Compiler settings for the project's own code.

# Warnings for our targets; third-party headers come in as system headers.
add_library(qmr_warnings INTERFACE)
target_compile_options(qmr_warnings INTERFACE
    -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Wno-unused-parameter)

# Numerics: no fast-math anywhere, and no silent fused multiply-add in code
# whose results are fixed to the bit.
add_library(qmr_numerics INTERFACE)
target_compile_options(qmr_numerics INTERFACE -fno-fast-math -ffp-contract=off)

# Baseline instruction set for everything outside the per-level kernel units.
set(QMR_BASELINE_FLAGS -msse2 CACHE STRING "Baseline ISA flags for x86-64")

# qmr_library(<name> SOURCES ... [DEPS ...]): one static library per folder.
function(qmr_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE qmr_warnings qmr_numerics ${ARG_PRIVATE_DEPS})
endfunction()
