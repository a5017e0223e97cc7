# Shared build settings and helpers.

# Our own code's warnings; THRUMMEL_WERROR (on in CI and the scripts) makes them errors. Engine
# maths must be reproducible: no contraction into FMA, no fast-math anywhere.
option(THRUMMEL_WERROR "Treat warnings in our own code as errors" ON)
set(THRUMMEL_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang's -Wconversion also checks signedness, which gcc's leaves to -Wsign-conversion: keep the
  # two compilers' sets alike.
  list(APPEND THRUMMEL_WARNINGS -Wno-sign-conversion)
endif()
# Tests, benchmarks and fuzz targets: the same without -Wconversion (their literal tables mix int,
# float and byte freely).
set(THRUMMEL_TEST_WARNINGS ${THRUMMEL_WARNINGS})
list(REMOVE_ITEM THRUMMEL_TEST_WARNINGS -Wconversion)
if(THRUMMEL_WERROR)
  list(APPEND THRUMMEL_WARNINGS -Werror)
  list(APPEND THRUMMEL_TEST_WARNINGS -Werror)
endif()
add_compile_options(-ffp-contract=off -fno-fast-math)

if(THRUMMEL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(THRUMMEL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT THRUMMEL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "THRUMMEL_SANITIZE must be '', 'address' or 'thread'")
endif()

# thrummel_module(<target> <dir> [DEPS ...]): a static library of every .cpp in <dir> (not
# recursive). A folder with no sources yet gives an interface library, so dependants link either way.
function(thrummel_module target dir)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_compile_options(${target} PRIVATE ${THRUMMEL_WARNINGS})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS} ${M_PRIVATE_DEPS})
  endif()
endfunction()

# thrummel_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [LOCK resource]): one GoogleTest
# executable whose tests CTest discovers. Names follow the folder: tests/<area>/<group>/ builds
# <area>_<group>_test (and <area>_<group>_threads_test for its thread tests). Tests that exercise
# threads carry the label "threads": the TSan run picks them. LOCK names a resource that none of its
# tests shares with another running test (the X server's one pointer and screen: x_display).
function(thrummel_test name)
  cmake_parse_arguments(T "" "LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${THRUMMEL_TEST_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(props LABELS "${T_LABELS}")
  if(NOT T_LABELS)
    set(props LABELS "unit")
  endif()
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props} ENVIRONMENT "THRUMMEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
