# Helpers that turn the component folders into library sources and test programs.
# Adding a .cpp file to a component folder (or to its tests/ folder) needs no CMake edit.

function(talvane_collect_sources out)
  set(all "")
  foreach(dir ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND all ${srcs})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One test program per component: test_<folder path with '_'>, every case registered with CTest.
function(talvane_add_component_tests)
  foreach(dir ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
    if(tests)
      string(REPLACE "/" "_" name "test_${dir}")
      add_executable(${name} ${tests})
      target_link_libraries(${name} PRIVATE talvane_objects GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name} PRIVATE
        TALVANE_TEST_DATA="${CMAKE_SOURCE_DIR}/${dir}/tests/data"
        TALVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
    endif()
  endforeach()
endfunction()
