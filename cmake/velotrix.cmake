# Shared build settings and helpers for every target of the project.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

# Warnings for our own targets; VX_WERROR turns them into errors (CI does).
add_library(vx_warnings INTERFACE)
target_compile_options(vx_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(VX_WERROR)
  target_compile_options(vx_warnings INTERFACE -Werror)
endif()

if(VX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Debug information is compressed in linked programs: every test program carries the debug
# information of the libraries it links, and uncompressed they take gigabytes of disk.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# The repository root is the include root: #include "engine/object.h".
include_directories(${PROJECT_SOURCE_DIR})

# vx_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest program registered with CTest, test by test.
include(GoogleTest)
function(vx_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main vx_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# vx_library(<name> <sources...>): a static library of the project. A module whose
# folder has no sources yet still builds, from one empty generated file.
function(vx_library name)
  set(sources ${ARGN})
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet.\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
endfunction()
