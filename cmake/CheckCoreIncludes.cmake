# Fails when a file of the core includes anything but the C++ standard
# library, Boost, libsodium, the built-in settings or the core's own headers:
# no Qt, no POSIX or Windows header, no curl, no expat. The core is built
# for every platform as it is.
#   cmake -DCORE_DIR=<source>/core -P CheckCoreIncludes.cmake
cmake_minimum_required(VERSION 3.25)
set(standard_headers
  algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes climits
  clocale cmath compare concepts condition_variable csetjmp csignal cstdarg cstddef cstdint cstdio
  cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator
  latch limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue
  random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream
  stack stdexcept stop_token streambuf string string_view system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)

file(GLOB_RECURSE sources RELATIVE ${CORE_DIR} ${CORE_DIR}/*.h ${CORE_DIR}/*.cpp)
set(failures "")
foreach(source IN LISTS sources)
  file(STRINGS ${CORE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(folder ${CORE_DIR}/${source} DIRECTORY)
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      if(header IN_LIST standard_headers OR header MATCHES "^boost/" OR header STREQUAL "sodium.h")
        continue()
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      # The core's own headers, by their path from the source root or
      # beside the including file, and the generated settings.
      if(header STREQUAL "BuildSettings.h")
        continue()
      elseif(header MATCHES "^core/" AND EXISTS ${CORE_DIR}/../${header})
        continue()
      elseif(NOT header MATCHES "/" AND EXISTS ${folder}/${header})
        continue()
      endif()
    else()
      set(header "${line}")
    endif()
    list(APPEND failures "core/${source}: ${header}")
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The portable core includes what it may not:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "core: ${count} files include only the standard library, Boost, libsodium and the core")
