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

# Test programs start python3 by name through the shell, hundreds of times in some programs. The
# python3 a PATH finds first can be a version manager's shim (pyenv's: a shell script that finds
# the version and then starts the interpreter), which on the build machine cost about 1.3 s of
# processor time a start against 0.2 s for the interpreter itself. The interpreter the name
# stands for at configure time is linked as python3 into a folder of the build tree that the test
# programs find first on their PATH; the same interpreter, started directly.
set(TALVANE_TEST_PATH "")
execute_process(COMMAND python3 -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE talvane_python OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE talvane_python_found ERROR_QUIET)
if(talvane_python_found EQUAL 0 AND IS_ABSOLUTE "${talvane_python}" AND EXISTS "${talvane_python}")
  set(TALVANE_TEST_PATH ${CMAKE_BINARY_DIR}/test-path)
  file(MAKE_DIRECTORY ${TALVANE_TEST_PATH})
  file(CREATE_LINK ${talvane_python} ${TALVANE_TEST_PATH}/python3 SYMBOLIC)
endif()

# Registers a test program's cases with CTest. By default the program runs whole, split into
# shards of about forty cases each (GoogleTest's sharding): under the sanitizers a test process
# spends more time starting and leak-checking than most cases take, so one process per case
# multiplied the suite's processor time by ten. TALVANE_TESTS_PER_CASE registers every case on
# its own instead, for running single cases by name through ctest.
option(TALVANE_TESTS_PER_CASE "Register every test case with CTest on its own" OFF)
function(talvane_register_tests name sources)
  if(TALVANE_TESTS_PER_CASE)
    set(path "")
    if(TALVANE_TEST_PATH)
      set(path ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${TALVANE_TEST_PATH}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 ${path})
    return()
  endif()
  set(cases 0)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH lines count)
    math(EXPR cases "${cases} + ${count}")
  endforeach()
  math(EXPR shards "(${cases} + 39) / 40")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  # The sanitizer build's programs run through a script that runs a program once more when the
  # leak scanner, not a case, failed at its exit.
  set(launcher "")
  if(TALVANE_SANITIZE)
    set(launcher bash ${CMAKE_SOURCE_DIR}/tools/leak-scan-rerun.sh)
  endif()
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${launcher} $<TARGET_FILE:${name}> --gtest_brief=1)
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 1800
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    if(TALVANE_TEST_PATH)
      set_tests_properties(${name}.${shard} PROPERTIES
        ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${TALVANE_TEST_PATH}")
    endif()
  endforeach()
endfunction()

# Test sources are compiled in batches: a batch is one generated source that includes several test
# sources one after another, compiled as one unit. Most of a test source's compile time goes to
# what every source of a program repeats (instantiating GoogleTest's and the standard library's
# templates, loading the precompiled header), which a batch does once. The sources of a batch are
# consecutive in name order and the batches of a program are of even size, at most the program's
# size in TALVANE_TEST_BATCH_SIZES or, for a program not named there, TALVANE_TEST_BATCH_SIZE
# (1 compiles every test source of every program on its own). The batch sources include
# the test sources by their path from the checkout's root, so that they are the same in every
# checkout and the compiler cache serves another checkout's build (CMake's own UNITY_BUILD writes
# absolute paths and per-checkout identifiers into its batch sources).
#
# A batch is one translation unit, so the file-local names of its test sources meet, and a
# batch's sources change as test sources are added. By convention, then:
#  - a test source puts everything after its #include lines, helpers and cases alike, in
#    `namespace TALVANE_UNITY_ID { ... }  // namespace TALVANE_UNITY_ID` rather than an unnamed
#    namespace: the name stands for a namespace of that source alone (in a batch and compiled on
#    its own), and its cases keep their names (Suite.Case) for --gtest_filter;
#  - no #include inside that namespace, no `using namespace` outside it, and a macro a test
#    source defines is #undef'd at its end;
#  - a test source that cannot share its unit (it defines a macro before a system header, or it
#    includes two headers of the engine that must not meet) is named in
#    TALVANE_TESTS_COMPILED_ALONE below, with the reason, and is compiled on its own.
set(TALVANE_TEST_BATCH_SIZE 8 CACHE STRING
  "Most test sources compiled together as one unit (1: every test source on its own)")

# Program=size for the programs whose batches hold more sources than TALVANE_TEST_BATCH_SIZE. What
# a batch saves is what its sources would each repeat: parsing the headers past the precompiled
# one and generating the code of the templates and inline functions they share (GoogleTest's
# matchers and failure messages, the standard strings and containers), which is a fifth to a
# third of a batch of eight. The cases' own code is the rest and no batch size changes it. A
# larger batch costs a test source's edit more: it compiles again with the sources of its batch.
set(TALVANE_TEST_BATCH_SIZES
  test_bridge_runtime=32
  test_common_DatabaseIo=32
  test_common_FieldHandling=32
  test_common_Generic_System=32
  test_common_Generic_Utilities=32
  test_common_ValueHandling=32
  test_common_XML=32
  test_engine_api=32
  test_engine_conversions=32
  test_engine_definitions=32
  test_engine_execution=32
  test_engine_fields=32
  test_engine_files=32
  test_engine_functions=32
  test_engine_language=32
  test_engine_layouts=32
  test_engine_records=32
  test_engine_sort=32
  test_engine_tasks=32
)

# Test sources compiled on their own (paths from the checkout's root), each with the reason.
set(TALVANE_TESTS_COMPILED_ALONE
  # The code base's conversion status (a status word) and the engine's conversion status record
  # share a name: a test of converter objects cannot meet the engine's conversion headers.
  engine/conversions/tests/vhcvobjTest.cpp
  engine/conversions/tests/ConversionExceptionHandlerOfVarnholtTest.cpp
  engine/conversions/tests/IcuUtilityCreatorOfVarnholtTest.cpp
  engine/conversions/tests/ValueFormatCreatorOfVarnholtTest.cpp
  # The same: the record-update services and the extended records are tested with the code
  # base's converters and descriptors.
  engine/fields/tests/vhupdatefieldsetTest.cpp
  engine/fields/tests/vhextendedvalueTest.cpp
)

# Sets out to the sources that compile the test sources of program name: batch sources generated
# under the build tree, and the test sources that are compiled alone.
function(talvane_batch_test_sources name sources out)
  set(size ${TALVANE_TEST_BATCH_SIZE})
  if(size GREATER 1)
    foreach(entry ${TALVANE_TEST_BATCH_SIZES})
      if(entry MATCHES "^${name}=([0-9]+)$")
        set(size ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
  set(alone "")
  set(batched "")
  foreach(source ${sources})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(relative IN_LIST TALVANE_TESTS_COMPILED_ALONE OR size LESS_EQUAL 1)
      list(APPEND alone ${source})
    else()
      list(APPEND batched ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    set(alone ${sources})
    set(batched "")
    set(count 0)
  endif()
  # As many batches as the size asks for, the sources spread evenly over them in name order.
  math(EXPR batches "(${count} + ${size} - 1) / ${size}")
  set(index 0)
  set(units "")
  foreach(source ${batched})
    math(EXPR batch "${index} * ${batches} / ${count}")
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER "talvane_unit_${relative}" id)
    string(APPEND text_${batch} "\n#define TALVANE_UNITY_ID ${id}\n#include \"${relative}\"\n#undef TALVANE_UNITY_ID\n")
    math(EXPR index "${index} + 1")
  endforeach()
  foreach(source ${alone})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER "talvane_unit_${relative}" id)
    set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS TALVANE_UNITY_ID=${id})
  endforeach()
  set(batch 0)
  while(batch LESS batches)
    set(unit ${CMAKE_BINARY_DIR}/generated/tests/${name}_batch${batch}.cpp)
    set(text "// Generated by cmake/Components.cmake; do not edit.\n#undef TALVANE_UNITY_ID\n${text_${batch}}")
    file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
    list(APPEND units ${unit})
    math(EXPR batch "${batch} + 1")
  endwhile()
  set(${out} ${units} ${alone} PARENT_SCOPE)
endfunction()

# The folders a test program reads (TALVANE_TEST_DATA, its component's tests/data, and
# TALVANE_BINARY_DIR, the build tree) are defined in one generated source rather than on every
# compile command, so that the commands stay the same in any checkout's folder. Sets out to the
# source's path.
function(talvane_test_paths name data_dir out)
  set(paths ${CMAKE_BINARY_DIR}/generated/tests/${name}_paths.cpp)
  file(CONFIGURE OUTPUT ${paths} CONTENT
"// Generated by cmake/Components.cmake; do not edit.
extern const char talvane_test_data_dir[] = \"@data_dir@\";
extern const char talvane_binary_dir[] = \"@CMAKE_BINARY_DIR@\";
" @ONLY)
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# The options every unit of the test programs is compiled with: under the sanitizers without
# optimisation, which halves their compile time (the library keeps -O1).
function(talvane_compile_as_test target)
  if(TALVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# Links the sanitized program target with the sanitizers' records in its read-only segment
# (cmake/SanitizerRecords.ld), out of the data the leak check walks at the end of every run. Only
# for a program linked at a fixed address: the records hold addresses that a position-independent
# program would relocate at start, which read-only pages cannot take. The records of the checks of
# dynamic types still name a few hundred type descriptions of the standard library, which the
# loader writes into them at start (a text relocation, which -z notext lets the linker make
# without its warning): those pages are made writable at start in any case.
function(talvane_place_sanitizer_records target)
  if(TALVANE_SANITIZE)
    set(script ${CMAKE_SOURCE_DIR}/cmake/SanitizerRecords.ld)
    target_link_options(${target} PRIVATE -Wl,-T,${script} -Wl,-z,notext)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()

# The test programs are linked with LLVM's linker where the compiler can use it: each of them
# links the whole library's objects (about 140 MB of program under the sanitizers), which took the
# default linker about six seconds of processor time a program and made the links nearly all of a
# build whose compiles the cache serves; LLVM's linker takes about one second. It cannot take
# cmake/SanitizerRecords.ld (it knows no read-only output section of writable input), so a
# sanitized test program it links keeps the sanitizers' records in its writable data, which the
# leak check walks at the end of the program's run and of each death test that exits: 10 to 50 ms
# a process with the machine's load, a few per cent of a test program's run. The command program,
# whose starts are counted in thousands, keeps the script, and so do the test programs named in
# TALVANE_TESTS_LINKED_AS_COMMAND, whose cases check that placement. Without LLVM's linker every
# test program is linked as before.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" TALVANE_LINKER_LLD)
set(TALVANE_TESTS_LINKED_AS_COMMAND
  # SanitizedGlobals: the check records lie in the range cmake/SanitizerRecords.ld gives them.
  test_common_Generic_Utilities
  CACHE STRING "Test programs linked as the command program is (default linker, records placed)")
function(talvane_link_test_program target)
  if(TALVANE_SANITIZE AND target IN_LIST TALVANE_TESTS_LINKED_AS_COMMAND)
    talvane_place_sanitizer_records(${target})
  elseif(TALVANE_LINKER_LLD)
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  else()
    talvane_place_sanitizer_records(${target})
  endif()
endfunction()

# One test program per component: test_<folder path with '_'>, every case registered with CTest.
function(talvane_add_component_tests)
  # GoogleTest's printers and comparison helpers for common types, compiled once for all test
  # programs (cmake/TestSupport.h declares them in every test source).
  add_library(talvane_test_support OBJECT ${CMAKE_SOURCE_DIR}/cmake/TestSupport.cpp)
  target_link_libraries(talvane_test_support PUBLIC GTest::gtest)
  target_include_directories(talvane_test_support PRIVATE ${CMAKE_SOURCE_DIR})
  # The one precompiled header of every test program (cmake/TestSupport.h: GoogleTest and the
  # standard headers most tests use), built once here and reused by each program. The compiler
  # takes a precompiled header only into units compiled with the options it was made with, so
  # this target compiles as the test programs do: with the library's definitions and include
  # folders, without optimisation under the sanitizers, and as code of a program (neither -fPIC
  # nor -fPIE: the compiler makes position-independent code by default and the programs are
  # linked at a fixed address anyway). The header is named by its path from an include folder,
  # so that the generated header that includes it names no checkout folder and the compiler
  # cache serves the precompiled header to another checkout.
  target_link_libraries(talvane_test_support PRIVATE talvane_objects)
  set_target_properties(talvane_test_support PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  talvane_compile_as_test(talvane_test_support)
  target_precompile_headers(talvane_test_support PRIVATE <cmake/TestSupport.h>)
  if(TALVANE_SANITIZE)
    # A sanitized start registers the program's globals without the checks' own records.
    target_sources(talvane_test_support PRIVATE ${CMAKE_SOURCE_DIR}/cmake/SanitizerGlobals.cpp)
    # Optimised whatever the tests' level: it reads every description of every unit at start.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/cmake/SanitizerGlobals.cpp PROPERTIES
      SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS -O2)
  endif()
  foreach(dir ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
    if(tests)
      string(REPLACE "/" "_" name "test_${dir}")
      talvane_test_paths(${name} ${CMAKE_SOURCE_DIR}/${dir}/tests/data paths)
      list(SORT tests)
      talvane_batch_test_sources(${name} "${tests}" units)
      add_executable(${name} ${units} ${paths})
      # The library loads its drivers by name at run time; a test program built on its own
      # brings them along, so that its Unicode cases never meet a driver nothing has built.
      if(TALVANE_DRIVER_TARGETS)
        add_dependencies(${name} ${TALVANE_DRIVER_TARGETS})
      endif()
      target_link_libraries(${name} PRIVATE talvane_objects talvane_test_support
        GTest::gtest GTest::gmock GTest::gtest_main)
      # The test sources share the precompiled header built for talvane_test_support
      # (cmake/TestSupport.h, included first in each), compiled with the same options.
      set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      talvane_compile_as_test(${name})
      target_precompile_headers(${name} REUSE_FROM talvane_test_support)
      # Linked at a fixed address: a position-independent test program spends most of its start
      # relocating the library's million data addresses, and every test case starts one.
      target_link_options(${name} PRIVATE -no-pie)
      talvane_link_test_program(${name})
      talvane_register_tests(${name} "${tests}")
    endif()
  endforeach()
endfunction()

# The library's sources are compiled in batches as well, each batch the sources of one folder: as
# with the test sources, most of a library unit's compile time goes to parsing the headers every
# source of a folder shares. The batch sources include the library sources by their path from the
# checkout's root (generated/library/<folder>_batch<N>.cpp), so the compiler cache serves any
# checkout. TALVANE_LIBRARY_BATCH_SIZE caps every folder's batches (1 compiles every library source
# on its own, as a unit of its own); TALVANE_LIBRARY_BATCH_SIZES gives each folder that may be
# batched its size, and a folder not named there compiles its sources one by one.
#
# A batch is one translation unit, so the file-local names of its sources meet, and a batch's
# sources change as sources are added. By convention, then, a library source in a batched folder
#  - gives its file-local names (helpers, constants, its `kSource` for reportInternalError) names
#    that no other source of its folder uses: where two meet in a batch the build stops with a
#    redefinition, and the later source's name is renamed after its module
#    (`kDateMaskSource`, `kMergeSeverityRecordError`);
#  - has no `using namespace` at file scope (it would reach every source after it in the batch);
#  - #undef's at its end every macro it #define's.
# The last two are checked when the build is configured. A source that cannot share its unit is
# named in TALVANE_LIBRARY_COMPILED_ALONE with the reason, and is compiled on its own. A folder
# whose sources meet too often stays out of TALVANE_LIBRARY_BATCH_SIZES.
set(TALVANE_LIBRARY_BATCH_SIZE 8 CACHE STRING
  "Most library sources of one folder compiled together as one unit (1: every source on its own)")

# Folder=size for every folder whose sources are batch-safe.
set(TALVANE_LIBRARY_BATCH_SIZES
  common/Generic/Utilities=8
  common/Generic/System=8
  common/Generic/Serialization=8
  common/ValueHandling=8
  common/MessageFormatting=8
  common/Trace=8
  common/ResourceInterlude=8
  common/RepositoryManager=8
  engine/sort=8
  engine/reports=8
  engine/partitions=8
  engine/files=8
  common/HalvornEngine=8
  common/StageController=8
  common/FieldHandling=8
  common/DatabaseIo/SAP=8
  common/RemoteFileAccess=8
  common/XML=8
  common/DatabaseIo=8
  common/DatabaseIo/ODBC=8
  common/DatabaseIo/Oracle=8
  common/DatabaseIo/Sybase=8
  common/DatabaseIo/Teradata=8
  engine/execution=8
  engine/functions=8
  engine/records=8
  engine/layouts=8
  engine/fields=8
  engine/api=8
  engine/tasks=8
  engine/conversions=8
  engine/definitions=8
  engine/language=8
)

# Library sources compiled on their own (paths from the checkout's root), each with the reason.
# A source given compile options of its own (as the readers of libxml2's records are, see
# CMakeLists.txt) is compiled alone too, without being named here.
set(TALVANE_LIBRARY_COMPILED_ALONE
  # Updates records through the code base's converters, whose conversion status (a status word)
  # shares its name with the engine's conversion status record.
  engine/fields/vhupdatefieldset.cpp
  # The same: the engine's converter objects and their exception handler and format creator are
  # written over the code base's converters.
  engine/conversions/ConversionExceptionHandlerOfVarnholt.cpp
  engine/conversions/UnicodeConverterOfVarnholt.cpp
  engine/conversions/ValueFormatCreatorOfVarnholt.cpp
  engine/conversions/vhcvobj.cpp
  engine/definitions/vhdatabasefunctionaccessparams.cpp
)

# Stops the configuration if source, batched with its folder's sources, would leave a
# using-directive or a macro of its own to the next source of its batch.
function(talvane_check_batch_safe source relative)
  file(STRINGS ${source} usings REGEX "^using namespace ")
  if(usings)
    message(FATAL_ERROR "${relative}: a using-directive at file scope would reach the next source "
      "of its batch; put it in the function or namespace that needs it")
  endif()
  file(STRINGS ${source} defines REGEX "^[ \t]*#[ \t]*define[ \t]+[A-Za-z_][A-Za-z_0-9]*")
  foreach(line ${defines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z_0-9]*).*" "\\1" macro "${line}")
    file(STRINGS ${source} undefs REGEX "^[ \t]*#[ \t]*undef[ \t]+${macro}[ \t]*$")
    if(NOT undefs)
      message(FATAL_ERROR "${relative}: the macro ${macro} is not #undef'd at the source's end")
    endif()
  endforeach()
endfunction()

# Sets out to the units that compile the library sources of the folders given: per folder, batch
# sources generated under the build tree and the sources compiled alone. Sets
# TALVANE_LIBRARY_UNITS_<folder as identifier> to each folder's units, for options that go to a
# folder's sources (CMakeLists.txt).
function(talvane_batch_library_sources out)
  set(units "")
  foreach(dir ${ARGN})
    talvane_collect_sources(sources ${dir})
    list(SORT sources)
    string(MAKE_C_IDENTIFIER "${dir}" folder)
    set(size 1)
    foreach(entry ${TALVANE_LIBRARY_BATCH_SIZES})
      if(entry MATCHES "^${dir}=([0-9]+)$")
        set(size ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(TALVANE_LIBRARY_BATCH_SIZE LESS size)
      set(size ${TALVANE_LIBRARY_BATCH_SIZE})
    endif()
    set(alone "")
    set(batched "")
    foreach(source ${sources})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
      get_source_file_property(options ${source} COMPILE_OPTIONS)
      if(size LESS_EQUAL 1 OR relative IN_LIST TALVANE_LIBRARY_COMPILED_ALONE
         OR NOT source MATCHES "\\.cpp$" OR options)
        list(APPEND alone ${source})
      else()
        talvane_check_batch_safe(${source} ${relative})
        list(APPEND batched ${source})
      endif()
    endforeach()
    list(LENGTH batched count)
    if(count LESS 2)
      list(APPEND alone ${batched})
      set(batched "")
      set(count 0)
    endif()
    # As many batches as the size asks for, the sources spread evenly over them in name order.
    set(folder_units "")
    if(count GREATER 0)
      math(EXPR batches "(${count} + ${size} - 1) / ${size}")
      set(index 0)
      foreach(batch RANGE ${batches})
        set(text_${batch} "")
      endforeach()
      foreach(source ${batched})
        math(EXPR batch "${index} * ${batches} / ${count}")
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
        string(APPEND text_${batch} "#include \"${relative}\"\n")
        math(EXPR index "${index} + 1")
      endforeach()
      set(batch 0)
      while(batch LESS batches)
        set(unit ${CMAKE_BINARY_DIR}/generated/library/${folder}_batch${batch}.cpp)
        file(CONFIGURE OUTPUT ${unit}
          CONTENT "// Generated by cmake/Components.cmake; do not edit.\n${text_${batch}}" @ONLY)
        list(APPEND folder_units ${unit})
        math(EXPR batch "${batch} + 1")
      endwhile()
    endif()
    list(APPEND folder_units ${alone})
    set(TALVANE_LIBRARY_UNITS_${folder} ${folder_units} PARENT_SCOPE)
    list(APPEND units ${folder_units})
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()
