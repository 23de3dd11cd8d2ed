# Helpers shared by the folders' CMakeLists.

set(QX_OBJECT_TARGETS "" CACHE INTERNAL "")
set(QX_EXTERNAL_LIBS "" CACHE INTERNAL "")

# qx_folder(NAME [DEPS qx_... ] [LIBS external...]): the folder's sources (every
# .cpp below it) as one object target named qx_NAME, part of the shell library.
function(qx_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qx_${name} OBJECT ${sources})
  target_include_directories(qx_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qx_${name} PUBLIC Threads::Threads ${ARG_DEPS} ${ARG_LIBS})
  set(QX_OBJECT_TARGETS ${QX_OBJECT_TARGETS} qx_${name} CACHE INTERNAL "")
  set(all ${QX_EXTERNAL_LIBS} ${ARG_LIBS})
  list(REMOVE_DUPLICATES all)
  set(QX_EXTERNAL_LIBS ${all} CACHE INTERNAL "")
endfunction()

# The shell library made of every folder's objects. Object targets linked
# directly contribute their objects once; their own links to each other only
# carry usage requirements. External libraries are public so that tests and
# modules see the same headers.
function(qx_shell_library)
  add_library(qxshell SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(qxshell PRIVATE ${QX_OBJECT_TARGETS})
  target_include_directories(qxshell PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qxshell PUBLIC ${QX_EXTERNAL_LIBS} Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# qx_test_suite(NAME): every .cpp in the current folder as the test program
# test_NAME; a fixtures/ folder with its own CMakeLists is added first.
function(qx_test_suite name)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/CMakeLists.txt)
    add_subdirectory(fixtures)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE qxshell qx_testsupport GTest::gmock GTest::gtest_main)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QX_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
