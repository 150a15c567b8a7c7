# Configures and builds the portable core on its own (ZORBIT_CORE_ONLY), so
# that only the standard library, Boost and libsodium are there to be found:
# the build a cross-compiler for another system takes.
#   cmake -DSOURCE_DIR=<source> -DBINARY_DIR=<scratch> [-DLAUNCHER=ccache] -P BuildCoreAlone.cmake
cmake_minimum_required(VERSION 3.25)
set(options -DZORBIT_CORE_ONLY=ON -DZORBIT_BUILD_TESTS=OFF -DZORBIT_BUILD_GUI=OFF)
if(LAUNCHER)
  list(APPEND options -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G Ninja ${options}
                RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the core alone does not configure")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target zorbit_core -j 2
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the core alone does not build")
endif()
