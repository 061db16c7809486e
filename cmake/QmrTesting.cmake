# GoogleTest through CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

# qmr_add_gtest(<name> SOURCES ... [LIBS ...] [GUI]): one test executable.
# GUI tests need a display; CTest runs them under the Xvfb server that
# tests/run-under-xvfb starts.
function(qmr_add_gtest name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qmr_warnings qmr_numerics GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        QMR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        QMR_BINARY_DIR="${PROJECT_BINARY_DIR}")
    set(props "")
    if(ARG_GUI)
        set(props LABELS gui)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${props} TIMEOUT 600)
endfunction()
