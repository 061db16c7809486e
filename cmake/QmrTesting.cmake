# GoogleTest through CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

# Builds every test executable labelled "tsan" (for the ThreadSanitizer run).
add_custom_target(qmr_tsan_tests)
# Builds every test executable labelled "asan" (AddressSanitizer and UBSan run).
add_custom_target(qmr_asan_tests)

# qmr_add_gtest(<name> SOURCES ... [LIBS ...] [GUI] [LABELS ...] [NO_ASAN reason]
#               [RESOURCE_LOCK name]):
# one test executable. Every test runs under AddressSanitizer and UBSan too
# (label "asan") unless NO_ASAN gives the reason it cannot. GUI tests need a
# display: the test scripts run CTest under Xvfb. Tests holding the same
# RESOURCE_LOCK never run at once (tests that need the X input focus share one).
function(qmr_add_gtest name)
    cmake_parse_arguments(ARG "GUI" "NO_ASAN;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qmr_test_home qmr_warnings qmr_numerics GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        QMR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        QMR_BINARY_DIR="${PROJECT_BINARY_DIR}")
    set(labels ${ARG_LABELS})
    if(NOT ARG_NO_ASAN)
        list(APPEND labels asan)
    endif()
    list(REMOVE_DUPLICATES labels)
    if(ARG_GUI)
        list(APPEND labels gui)
    endif()
    if("tsan" IN_LIST labels)
        add_dependencies(qmr_tsan_tests ${name})
    endif()
    if("asan" IN_LIST labels)
        add_dependencies(qmr_asan_tests ${name})
    endif()
    set(props "")
    if(labels)
        # Test discovery loses list values: the labels go as one word, which
        # "ctest -L" matches as a regular expression (-L asan, -L tsan, -L gui).
        list(SORT labels)
        string(REPLACE ";" "_" labels "${labels}")
        set(props LABELS "${labels}")
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND props RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(ARG_GUI)
        # Desktop tests: one process per test, so that a window another test
        # disturbed is run again alone (tools/ctest-retrying.sh).
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES ${props} TIMEOUT 600)
    else()
        # The others: one process for the whole executable. Starting a test
        # process costs more than most tests (0.1 s, 0.6 s under the
        # sanitizers); the failures name their tests in the output.
        add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
        set_tests_properties(${name} PROPERTIES ${props} TIMEOUT 1200)
    endif()
endfunction()
