# Included right after project() in the 32-bit Windows build (the win32
# preset). Debian ships GoogleTest for the build machine only, so its source
# (package googletest) is built here once with the same toolchain and
# installed into the build tree, where find_package(GTest) finds it. The
# MinGW runtime DLLs are copied beside the programs, so that wine, or Windows,
# finds them without a PATH.
set(ZEMMORLAX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source, built for the target")

set(_zem_gtest_build ${CMAKE_BINARY_DIR}/googletest)
set(_zem_gtest_prefix ${_zem_gtest_build}/prefix)
if(NOT EXISTS ${_zem_gtest_prefix}/lib/cmake/GTest/GTestConfig.cmake)
  if(NOT EXISTS ${ZEMMORLAX_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest source at ${ZEMMORLAX_GOOGLETEST_SOURCE} (Debian package googletest)")
  endif()
  message(STATUS "Building GoogleTest from ${ZEMMORLAX_GOOGLETEST_SOURCE} for the target")
  file(MAKE_DIRECTORY ${_zem_gtest_build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${ZEMMORLAX_GOOGLETEST_SOURCE} -B ${_zem_gtest_build}/build
            -G ${CMAKE_GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
            -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
            -DCMAKE_INSTALL_PREFIX=${_zem_gtest_prefix}
    OUTPUT_FILE ${_zem_gtest_build}/build.log ERROR_FILE ${_zem_gtest_build}/build.log
    RESULT_VARIABLE _zem_result)
  if(_zem_result EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${_zem_gtest_build}/build --target install
      OUTPUT_FILE ${_zem_gtest_build}/build.log ERROR_FILE ${_zem_gtest_build}/build.log
      RESULT_VARIABLE _zem_result)
  endif()
  if(NOT _zem_result EQUAL 0)
    message(FATAL_ERROR "Building GoogleTest for the target failed (${_zem_result}): see ${_zem_gtest_build}/build.log")
  endif()
endif()
set(GTest_DIR ${_zem_gtest_prefix}/lib/cmake/GTest CACHE PATH "GoogleTest built for the target" FORCE)

if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(_zem_runtime "")
  foreach(_zem_dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_zem_dll}
      OUTPUT_VARIABLE _zem_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_zem_path}" OR NOT EXISTS "${_zem_path}")
      message(FATAL_ERROR "The compiler knows no runtime library ${_zem_dll}")
    endif()
    list(APPEND _zem_runtime ${_zem_path})
    if(_zem_dll STREQUAL "libstdc++-6.dll")
      # libgcc's DLL is named after the exception model (dw2 or sjlj).
      get_filename_component(_zem_dir ${_zem_path} DIRECTORY)
      file(GLOB _zem_libgcc ${_zem_dir}/libgcc_s_*.dll)
      list(APPEND _zem_runtime ${_zem_libgcc})
    endif()
  endforeach()
  file(COPY ${_zem_runtime} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()
