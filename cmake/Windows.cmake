# The Windows build (cmake/toolchain-mingw64.cmake, scripts/windows.sh): the
# portable core in core/ as it is, the Windows services in platform/windows/
# that define what core/platform/ declares, and the Win32 front ends in win32/.

set(ZORBIT_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
    "Prefix of the libraries built for Windows (libsodium; scripts/windows.sh builds it)")
if(NOT EXISTS "${ZORBIT_WINDOWS_DEPS}/lib/libsodium.a")
  message(FATAL_ERROR "No libsodium for Windows in ${ZORBIT_WINDOWS_DEPS}; build with scripts/windows.sh")
endif()

# Windows 7 and later; the W APIs; no min/max macros over std::min.
add_compile_definitions(_WIN32_WINNT=0x0601 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
add_compile_options(-Wall -Wextra -Wpedantic)
find_package(Threads REQUIRED)

add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES
  IMPORTED_LOCATION "${ZORBIT_WINDOWS_DEPS}/lib/libsodium.a"
  INTERFACE_INCLUDE_DIRECTORIES "${ZORBIT_WINDOWS_DEPS}/include"
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)

# Asio and Beast are header-only: the system's Boost headers, reached through
# a folder that holds nothing else, so no Linux header is on the path.
set(ZORBIT_BOOST_INCLUDE "${CMAKE_BINARY_DIR}/deps/boost-include")
file(MAKE_DIRECTORY "${ZORBIT_BOOST_INCLUDE}")
file(CREATE_LINK /usr/include/boost "${ZORBIT_BOOST_INCLUDE}/boost" SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers SYSTEM INTERFACE "${ZORBIT_BOOST_INCLUDE}")
target_link_libraries(Boost::headers INTERFACE ws2_32 mswsock)

# The platform the core's declarations are defined by.
add_library(zorbit_platform_windows STATIC
  platform/windows/Connectivity.cpp
  platform/windows/DesktopShortcut.cpp
  platform/windows/InstallDirectory.cpp
  platform/windows/InstallMarkerStore.cpp
  platform/windows/InstanceLock.cpp
  platform/windows/Internet.cpp
  platform/windows/LogFile.cpp
  platform/windows/Processes.cpp
  platform/windows/ProgramDirectory.cpp
  platform/windows/Registry.cpp
  platform/windows/SystemInfo.cpp
  platform/windows/WideText.cpp
  platform/windows/XmlLiteEventReader.cpp
)
target_include_directories(zorbit_platform_windows PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zorbit_platform_windows PUBLIC zorbit_log zorbit_update PRIVATE Boost::headers wininet iphlpapi shell32 shlwapi ole32 uuid ws2_32 advapi32)
add_library(zorbit_platform INTERFACE)
target_link_libraries(zorbit_platform INTERFACE zorbit_platform_windows)
add_subdirectory(core)

set(ZORBIT_RELEASE_TOOL "" CACHE FILEPATH
    "zorbit-release of a Linux test build: signs the releases of the Windows end-to-end test")

if(ZORBIT_BUILD_TESTS)
  enable_testing()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/deps/googletest" EXCLUDE_FROM_ALL)
  include(GoogleTest)

  add_library(zorbit_test_support STATIC tests/support/HttpTestServer.cpp tests/support/TempDir.cpp)
  target_include_directories(zorbit_test_support PUBLIC ${CMAKE_SOURCE_DIR} tests tests/support)
  target_link_libraries(zorbit_test_support PUBLIC GTest::gtest Boost::headers Threads::Threads)

  # One test program per folder, as in the Linux build; each is discovered
  # under Wine when ctest starts, inside the test's network namespace.
  function(zorbit_add_windows_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zorbit_test_support GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
  endfunction()

  zorbit_add_windows_tests(update_tests
    SOURCES
      tests/update/ListedFileTest.cpp
      tests/update/ManifestTest.cpp
      tests/update/NonAsciiPathTest.cpp
      tests/update/ReleaseSignatureTest.cpp
      tests/update/ServerHostTest.cpp
      tests/update/SignatureVerifierTest.cpp
      tests/update/TransferTest.cpp
      tests/update/VersionRuleTest.cpp
    LIBS zorbit_update PkgConfig::SODIUM Boost::headers)
  zorbit_add_windows_tests(stats_tests
    SOURCES
      tests/stats/InstallReportWireTest.cpp
      tests/stats/SoapResponseReaderTest.cpp
      tests/stats/SoapSocketClientTest.cpp
      tests/stats/XmlEventReaderTest.cpp
      tests/stats/windows/RegistryInstallMarkerTest.cpp
    LIBS zorbit_stats_core zorbit_platform_windows)
  # The program directory's refusals on Windows.
  zorbit_add_windows_tests(platform_windows_tests
    SOURCES tests/platform/windows/InstallDirectoryTest.cpp
    LIBS zorbit_update)
  # The skin reader needs no display; Wine's drive Z: is the Unix root.
  zorbit_add_windows_tests(skin_tests SOURCES tests/skin/SkinFileTest.cpp LIBS zorbit_skin_file)
  target_compile_definitions(skin_tests PRIVATE
    ZORBIT_SHIPPED_SKIN="Z:${CMAKE_SOURCE_DIR}/resources/client/Skin/kvrWin.smf")
endif()

add_subdirectory(win32)
