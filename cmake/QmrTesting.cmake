# GoogleTest through CTest.
find_package(GTest REQUIRED)

# Builds every test executable labelled "tsan" (for the ThreadSanitizer run).
add_custom_target(qmr_tsan_tests)
# Builds every test executable labelled "asan" (AddressSanitizer and UBSan run).
add_custom_target(qmr_asan_tests)

# qmr_add_gtest(<name> SOURCES ... [LIBS ...] [GUI] [LABELS ...] [NO_ASAN reason]
#               [RESOURCE_LOCK name] [COST seconds]):
# one test executable. Every test runs under AddressSanitizer and UBSan too
# (label "asan") unless NO_ASAN gives the reason it cannot. GUI tests need a
# display: the test scripts run CTest under Xvfb. Tests holding the same
# RESOURCE_LOCK never run at once (tests that need the X input focus share one). COST, about
# the seconds a long executable takes, lets CTest start it first in a fresh tree, which has no
# timings of its own yet, so that it does not run on alone at the end.
function(qmr_add_gtest name)
    cmake_parse_arguments(ARG "GUI" "NO_ASAN;RESOURCE_LOCK;COST" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qmr_test_home qmr_warnings qmr_numerics GTest::gtest GTest::gtest_main GTest::gmock)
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
    if(ARG_COST)
        list(APPEND props COST ${ARG_COST})
    endif()
    # One CTest test and one process per executable: starting a test process costs more than
    # most tests (0.1 s, 0.6 s under the sanitizers; a desktop process also opens its display
    # and loads the GL driver), and one process shows what state one case leaves for the next,
    # as a host does with many editors in one process. Desktop tests print every case they run,
    # so that tools/ctest-retrying.sh can run a case another window disturbed again alone.
    if(ARG_GUI)
        add_test(NAME ${name} COMMAND ${name})
    else()
        add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    endif()
    set_tests_properties(${name} PROPERTIES ${props} TIMEOUT 1200)
endfunction()
