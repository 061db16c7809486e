# Compiler settings for the project's own code.

# Warnings for our targets; third-party headers come in as system headers.
add_library(qmr_warnings INTERFACE)
target_compile_options(qmr_warnings INTERFACE
    -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wno-unused-parameter)
# CI turns warnings into errors for our own code.
option(QMR_WARNINGS_AS_ERRORS "Treat warnings in our own code as errors" OFF)
if(QMR_WARNINGS_AS_ERRORS)
    target_compile_options(qmr_warnings INTERFACE -Werror)
endif()

# Numerics: no fast-math anywhere, and no silent fused multiply-add in code
# whose results are fixed to the bit. Math functions need not set errno
# (nothing reads it), so square roots vectorise; every result stays the same.
add_library(qmr_numerics INTERFACE)
target_compile_options(qmr_numerics INTERFACE -fno-fast-math -ffp-contract=off -fno-math-errno)

# Baseline instruction set for everything outside the per-level kernel units.
set(QMR_BASELINE_FLAGS -msse2 CACHE STRING "Baseline ISA flags for x86-64")

# Sanitizer for the whole build: "" (none), "thread", "address" or
# "address,undefined" (AddressSanitizer with UndefinedBehaviorSanitizer).
set(QMR_SANITIZE "" CACHE STRING "Sanitizer for all targets: empty, thread, address or address,undefined")
set_property(CACHE QMR_SANITIZE PROPERTY STRINGS "" thread address "address,undefined")
# Only our own code is instrumented: JUCE and the system libraries stay as
# they are, so a sanitizer build reuses the release build's JUCE objects.
add_library(qmr_sanitize INTERFACE)
if(QMR_SANITIZE STREQUAL "thread" OR QMR_SANITIZE STREQUAL "address" OR QMR_SANITIZE STREQUAL "address,undefined")
    # -O1 and line tables keep the instrumented builds quick to compile and readable.
    target_compile_options(qmr_sanitize INTERFACE -fsanitize=${QMR_SANITIZE} -fno-omit-frame-pointer -O1 -g1)
    if(QMR_SANITIZE STREQUAL "address,undefined")
        target_compile_options(qmr_sanitize INTERFACE -fno-sanitize-recover=undefined)
    endif()
    # Instrumented code at -O1 gives GCC's uninitialised-use analysis false
    # positives (in its own AVX-512 headers, for one): warned, never errors.
    # The release build keeps them as errors.
    target_compile_options(qmr_sanitize INTERFACE -Wno-error=uninitialized -Wno-error=maybe-uninitialized)
    target_link_options(qmr_sanitize INTERFACE -fsanitize=${QMR_SANITIZE})
elseif(NOT QMR_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QMR_SANITIZE must be empty, thread, address or address,undefined, not '${QMR_SANITIZE}'")
endif()

# The fuzz build (clang only): our code with libFuzzer's coverage, ASan and
# UBSan; the fuzz targets in tests/fuzz add libFuzzer's driver at link time.
option(QMR_FUZZ "Build the libFuzzer targets in tests/fuzz (clang)" OFF)
if(QMR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QMR_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
    endif()
    if(NOT QMR_SANITIZE STREQUAL "")
        message(FATAL_ERROR "QMR_FUZZ brings its own sanitizers: leave QMR_SANITIZE empty")
    endif()
    # The list named from the build tree, where Ninja runs the compiler: a path of the clone in
    # the command would keep a compiler cache from serving another clone.
    file(RELATIVE_PATH qmr_ignorelist ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/tests/fuzz/coverage-ignorelist.txt)
    target_compile_options(qmr_sanitize INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
        -fsanitize-coverage-ignorelist=${qmr_ignorelist}
        -fno-omit-frame-pointer -O1 -g1)
    target_link_options(qmr_sanitize INTERFACE -fsanitize=address,undefined)
endif()
target_link_libraries(qmr_warnings INTERFACE qmr_sanitize)

# The fuzz build can take the signal processing libraries, the drawing layer
# and the embedded resources from another build tree (the release build)
# instead of compiling them: they hold no reader of outside input, and they
# are most of the compile time.
set(QMR_PREBUILT_TREE "" CACHE PATH "A build tree whose signal processing libraries the fuzz build links")
set(QMR_PREBUILT_LIBRARIES qmr_platform_ipp qmr_vector qmr_blocks qmr_chain qmr_platform_skia qmr_resources)
if(QMR_PREBUILT_TREE AND NOT QMR_FUZZ)
    message(FATAL_ERROR "QMR_PREBUILT_TREE is for the fuzz build (QMR_FUZZ=ON)")
endif()

# qmr_library(<name> SOURCES ... [DEPS ...]): one static library per folder.
function(qmr_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    if(QMR_PREBUILT_TREE AND name IN_LIST QMR_PREBUILT_LIBRARIES)
        # The same target with the same usage requirements, around the other tree's archive.
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
        set(archive ${QMR_PREBUILT_TREE}/${folder}/lib${name}.a)
        if(NOT EXISTS ${archive})
            message(FATAL_ERROR "QMR_PREBUILT_TREE: ${archive} does not exist (build ${name} there first)")
        endif()
        # The sources stay listed (folders look at them) but are not compiled.
        set(listed ${ARG_SOURCES})
        list(FILTER listed EXCLUDE REGEX "^\\$<")
        # Generated sources are the other tree's: nothing here makes them.
        list(FILTER listed EXCLUDE REGEX "^${PROJECT_BINARY_DIR}/")
        set_source_files_properties(${listed} PROPERTIES HEADER_FILE_ONLY ON)
        add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/QmrPrebuiltStandIn.cpp ${listed})
        add_library(${name}_prebuilt STATIC IMPORTED)
        set_target_properties(${name}_prebuilt PROPERTIES IMPORTED_LOCATION ${archive})
        target_link_libraries(${name}_prebuilt INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${name}_prebuilt ${ARG_DEPS} PRIVATE qmr_warnings qmr_numerics ${ARG_PRIVATE_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE qmr_warnings qmr_numerics ${ARG_PRIVATE_DEPS})
endfunction()

# Executables (tests, benchmarks, tools) link with lld where it is installed: the same programs
# in under half of GNU ld's time, which counts with some 250 of them over the test builds. The
# plug-ins keep the system's linker.
find_program(QMR_LLD ld.lld)
if(QMR_LLD)
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-fuse-ld=lld>")
endif()

# qmr_tree_path(<target> <NAME> SOURCE|BUILD <path>): the definition <NAME>, for a test or a
# benchmark, names <path> (a file of the source or the build tree, or a generator expression
# giving one) relative to that tree, found at run time (tests/support/TreePaths.h): a path of
# the clone in the compile command would keep a compiler cache from serving another clone.
function(qmr_tree_path target name tree path)
    if(tree STREQUAL "SOURCE")
        set(base ${PROJECT_SOURCE_DIR})
        set(finder inSourceTree)
    elseif(tree STREQUAL "BUILD")
        set(base ${PROJECT_BINARY_DIR})
        set(finder inBuildTree)
    else()
        message(FATAL_ERROR "qmr_tree_path: SOURCE or BUILD, not '${tree}'")
    endif()
    target_compile_definitions(${target} PRIVATE
        "${name}=qmrtest::${finder}(\"$<PATH:RELATIVE_PATH,${path},${base}>\")")
endfunction()
