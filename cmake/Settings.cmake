# Built-in settings. Neither program reads a command line or a settings file:
# a copy for other servers is a build with other values.
set(ZORBIT_UPDATE_BASE_URL "http://update.zorbit.example/zorbit/" CACHE STRING
    "Update server base URL (a directory, ending in /)")
set(ZORBIT_PORTAL_URL "http://portal.zorbit.example/" CACHE STRING
    "Portal page shown in the client's window")
set(ZORBIT_COMPANY_URL "http://www.zorbit.example/" CACHE STRING
    "Company web site opened from the client's menu")
set(ZORBIT_STATS_HOST "stats.zorbit.example" CACHE STRING
    "Host of the statistics service (SOAP over HTTP, port 80)")
set(ZORBIT_STATS_PORT "80" CACHE STRING
    "Port of the statistics service; only tests change it")
set(ZORBIT_STATS_NAMESPACE "http://stats.zorbit.example/" CACHE STRING
    "Namespace URI of the statistics service")
set(ZORBIT_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Base64 Ed25519 public key(s) that sign releases, comma-separated")

if(NOT ZORBIT_UPDATE_BASE_URL MATCHES "/$")
  message(FATAL_ERROR "ZORBIT_UPDATE_BASE_URL must end in /")
endif()
if(ZORBIT_UPDATE_PUBLIC_KEY STREQUAL "")
  message(WARNING "ZORBIT_UPDATE_PUBLIC_KEY is empty: no staged file will pass "
                  "the signature check, so these programs can never update.")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
add_library(zorbit_settings INTERFACE)
target_include_directories(zorbit_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)

# Tests only: where the test build keeps its throwaway signing key.
set(ZORBIT_TEST_KEY_DIR "" CACHE PATH "Directory of the test signing key (tests only)")
