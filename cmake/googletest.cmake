# SPDX-License-Identifier: ISC
# GoogleTest for the tests: Debian's libgtest-dev, or, in the Windows
# build, compiled with it from Debian's googletest sources. Sets GTest_FOUND;
# the tests link GTest::gtest_main.

if(NOT WIN32)
  find_package(GTest)
  return()
endif()

set(PASSMINT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest's sources, which the Windows build compiles (Debian's googletest)")
if(NOT EXISTS ${PASSMINT_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  set(GTest_FOUND FALSE)
  return()
endif()
block()
  # GoogleTest alone, not installed with passmint (into the ZIP); its
  # headers are system headers to the tests.
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  set(CMAKE_CXX_CLANG_TIDY "")  # not passmint's code to lint
  add_subdirectory(${PASSMINT_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL SYSTEM)
endblock()
# GoogleTest's own build defines GTest::gtest_main.
set(GTest_FOUND TRUE)
