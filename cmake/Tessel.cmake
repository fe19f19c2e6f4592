# SPDX-License-Identifier: GPL-3.0-or-later
# Project-wide helpers: warnings, the sanitizer build and the test function.

add_library(tessel_warnings INTERFACE)
target_compile_options(tessel_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(TESSEL_FUZZ)
    # Everything is instrumented for coverage; only the fuzz targets link
    # libFuzzer's main.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TESSEL_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(TESSEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# tessel_add_test(Name SOURCES a.cpp b.cpp DEPENDS lib1 lib2 [LABELS label] [TIMEOUT seconds] [SERIAL])
# SERIAL: the cases run alone, for suites that time a person's keys and
# clicks on a real X server.
# One label per suite: gtest_discover_tests would split a list of them.
# Builds one GoogleTest executable and registers its cases with CTest.
function(tessel_add_test name)
    cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;DEPENDS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_DEPENDS} tessel_warnings GTest::gtest GTest::gtest_main)
    add_dependencies(${name} tessel_resources)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    # Widgets draw on Qt's offscreen platform; no test needs a display. The
    # environment holds one variable only: gtest_discover_tests splits a
    # list value into names of properties, which ate the ones after it.
    # (Profiles a test replaces are kept under the build tree: scripts/dev
    # sets XDG_STATE_HOME for the run.)
    set(properties TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
        list(APPEND properties LABELS "${T_LABELS}")
    endif()
    if(T_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

include(GoogleTest)

# A folder of the build: one that lacks its CMakeLists.txt is a broken
# checkout, not a piece to leave out; optional pieces are options instead.
macro(tessel_add_subdirectory dir)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt is missing: the checkout is incomplete")
    endif()
    add_subdirectory(${dir})
endmacro()
include(${CMAKE_CURRENT_LIST_DIR}/Manuals.cmake)
