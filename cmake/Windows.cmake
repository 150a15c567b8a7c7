# The Windows build (cmake/toolchain-mingw64.cmake, scripts/windows.sh):
# for now the sources that are already portable and their unit tests.
# Once the portable core library exists, zorbit_portable below becomes that
# target and the test lists follow it.

set(ZORBIT_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
    "Prefix of the libraries built for Windows (libsodium; scripts/windows.sh builds it)")
if(NOT EXISTS "${ZORBIT_WINDOWS_DEPS}/lib/libsodium.a")
  message(FATAL_ERROR "No libsodium for Windows in ${ZORBIT_WINDOWS_DEPS}; build with scripts/windows.sh")
endif()

# Windows 7 and later; the W APIs; no min/max macros over std::min.
add_compile_definitions(_WIN32_WINNT=0x0601 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

add_library(zorbit_sodium STATIC IMPORTED)
set_target_properties(zorbit_sodium PROPERTIES
  IMPORTED_LOCATION "${ZORBIT_WINDOWS_DEPS}/lib/libsodium.a"
  INTERFACE_INCLUDE_DIRECTORIES "${ZORBIT_WINDOWS_DEPS}/include"
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)

# Asio and Beast are header-only: the system's Boost headers, reached through
# a folder that holds nothing else, so no Linux header is on the path.
set(ZORBIT_BOOST_INCLUDE "${CMAKE_BINARY_DIR}/deps/boost-include")
file(MAKE_DIRECTORY "${ZORBIT_BOOST_INCLUDE}")
file(CREATE_LINK /usr/include/boost "${ZORBIT_BOOST_INCLUDE}/boost" SYMBOLIC)
add_library(zorbit_boost_headers INTERFACE)
target_include_directories(zorbit_boost_headers SYSTEM INTERFACE "${ZORBIT_BOOST_INCLUDE}")
target_link_libraries(zorbit_boost_headers INTERFACE ws2_32 mswsock)

add_library(zorbit_portable STATIC
  update/ListedFile.cpp
  update/Log.cpp
  update/Manifest.cpp
  update/ProfileReader.cpp
  update/ReleaseSignature.cpp
  update/SignatureVerifier.cpp
  update/VersionRule.cpp
  client/stats/SoapRequest.cpp
  client/stats/SoapResponseReader.cpp
  client/stats/SoapSocketClient.cpp
)
target_include_directories(zorbit_portable PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zorbit_portable
  PUBLIC zorbit_settings zorbit_boost_headers
  PRIVATE zorbit_sodium)

if(ZORBIT_BUILD_TESTS)
  enable_testing()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/deps/googletest" EXCLUDE_FROM_ALL)
  include(GoogleTest)

  add_library(zorbit_test_support STATIC tests/support/TempDir.cpp)
  target_include_directories(zorbit_test_support PUBLIC ${CMAKE_SOURCE_DIR} tests tests/support)

  # One test program per folder, as in the Linux build; each is discovered
  # under Wine when ctest starts, inside the test's network namespace.
  function(zorbit_add_windows_tests name)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
    target_link_libraries(${name} PRIVATE zorbit_portable zorbit_sodium zorbit_test_support
                                          GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
  endfunction()

  zorbit_add_windows_tests(update_tests
    tests/update/ListedFileTest.cpp
    tests/update/ManifestTest.cpp
    tests/update/SignatureVerifierTest.cpp
    tests/update/VersionRuleTest.cpp
    # ListedFileTest's program directory cases; the Windows one is still to come.
    update/ProgramDirectory.cpp
  )
  zorbit_add_windows_tests(stats_tests
    tests/stats/SoapResponseReaderTest.cpp
    tests/stats/SoapSocketClientTest.cpp
  )

  # The one case that asks the Linux program directory (/proc/self/exe) for
  # the running test; it stays out until the Windows program directory lands.
  file(WRITE "${CMAKE_BINARY_DIR}/CTestCustom.cmake"
       "set(CTEST_CUSTOM_TESTS_IGNORE ProgramDirectoryTest.IsTheRunningTestsDirectory)\n")
endif()

add_subdirectory(win32)
