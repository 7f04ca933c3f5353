# The unicode library (unicode/), the bottom layer every other may use, with
# its tables generated from the Unicode Character Database that Debian's
# unicode-data package installs. The native build generates them; the cross
# builds of the reader runtime compile the very same files, named by
# BINDERY_UNICODE_TABLES_DIR, so that every runtime carries the same data.
set(BINDERY_UNICODE_TABLES_DIR "" CACHE PATH
    "Directory of generated unicode_tables.h/.cc to use instead of generating them (the cross builds get the native build's)")
# BINDERY_UNICODE_TABLES_OUT is where the tables are; BINDERY_UNICODE_TABLES_TARGET
# the target that makes them, for whatever needs them made first (empty when
# they come from elsewhere).
set(BINDERY_UNICODE_TABLES_TARGET "")
if(NOT CMAKE_CROSSCOMPILING)
  find_path(BINDERY_UNICODE_DATA_DIR UnicodeData.txt PATHS /usr/share/unicode NO_DEFAULT_PATH
            DOC "The Unicode Character Database (Debian's unicode-data package)")
endif()
if(BINDERY_UNICODE_TABLES_DIR)
  set(BINDERY_UNICODE_TABLES_OUT ${BINDERY_UNICODE_TABLES_DIR})
else()
  if(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "A cross build takes its Unicode tables from a native build: set BINDERY_UNICODE_TABLES_DIR")
  endif()
  if(NOT BINDERY_UNICODE_DATA_DIR)
    message(FATAL_ERROR "The Unicode Character Database was not found: install unicode-data "
                        "(scripts/deps.sh does) or set BINDERY_UNICODE_DATA_DIR")
  endif()
  set(BINDERY_UNICODE_TABLES_OUT ${CMAKE_BINARY_DIR}/unicode)
  set(unicode_data_files UnicodeData.txt EastAsianWidth.txt CaseFolding.txt DerivedNormalizationProps.txt
      DerivedCoreProperties.txt PropList.txt auxiliary/GraphemeBreakProperty.txt emoji/emoji-data.txt)
  list(TRANSFORM unicode_data_files PREPEND ${BINDERY_UNICODE_DATA_DIR}/)
  add_executable(bindery-unicode-tables ${CMAKE_SOURCE_DIR}/unicode/tools/generate_tables.cc ${CMAKE_SOURCE_DIR}/unicode/utf8.cc)
  target_include_directories(bindery-unicode-tables PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(bindery-unicode-tables PRIVATE ${BINDERY_WARNINGS})
  add_custom_command(
    OUTPUT ${BINDERY_UNICODE_TABLES_OUT}/unicode_tables.h ${BINDERY_UNICODE_TABLES_OUT}/unicode_tables.cc
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BINDERY_UNICODE_TABLES_OUT}
    COMMAND bindery-unicode-tables ${BINDERY_UNICODE_DATA_DIR} ${BINDERY_UNICODE_TABLES_OUT}
    DEPENDS bindery-unicode-tables ${unicode_data_files}
    COMMENT "Generating the Unicode tables from ${BINDERY_UNICODE_DATA_DIR}")
  add_custom_target(unicode_tables DEPENDS ${BINDERY_UNICODE_TABLES_OUT}/unicode_tables.h
                                           ${BINDERY_UNICODE_TABLES_OUT}/unicode_tables.cc)
  set(BINDERY_UNICODE_TABLES_TARGET unicode_tables)
endif()

bindery_sources(UNICODE_SRC unicode)
add_library(bindery_unicode STATIC ${UNICODE_SRC} ${BINDERY_UNICODE_TABLES_OUT}/unicode_tables.cc)
target_include_directories(bindery_unicode PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${BINDERY_UNICODE_TABLES_OUT})
target_compile_options(bindery_unicode PRIVATE ${BINDERY_WARNINGS})
if(BINDERY_UNICODE_TABLES_TARGET)
  add_dependencies(bindery_unicode ${BINDERY_UNICODE_TABLES_TARGET})
endif()

# The official test files for the tests: GraphemeBreakTest.txt as it is,
# NormalizationTest.txt unpacked from the .bz2 Debian ships.
function(bindery_unicode_test_files test_target)
  if(NOT TARGET ${test_target})
    return()
  endif()
  if(NOT BINDERY_UNICODE_DATA_DIR)
    message(FATAL_ERROR "The Unicode tests read the Unicode Character Database: install unicode-data "
                        "(scripts/deps.sh does) or set BINDERY_UNICODE_DATA_DIR")
  endif()
  find_program(BINDERY_BZIP2 bzip2 REQUIRED)
  set(normalization_test ${BINDERY_UNICODE_TABLES_OUT}/NormalizationTest.txt)
  add_custom_command(
    OUTPUT ${normalization_test}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BINDERY_UNICODE_TABLES_OUT}
    COMMAND sh -c "\"$0\" -dc \"$1\" > \"$2\"" ${BINDERY_BZIP2}
            ${BINDERY_UNICODE_DATA_DIR}/NormalizationTest.txt.bz2 ${normalization_test}
    DEPENDS ${BINDERY_UNICODE_DATA_DIR}/NormalizationTest.txt.bz2
    COMMENT "Unpacking NormalizationTest.txt"
    VERBATIM)
  add_custom_target(unicode_test_files DEPENDS ${normalization_test})
  add_dependencies(${test_target} unicode_test_files)
  target_include_directories(${test_target} PRIVATE ${BINDERY_UNICODE_TABLES_OUT})
  target_compile_definitions(${test_target} PRIVATE
    BINDERY_UNICODE_DATA_DIR="${BINDERY_UNICODE_DATA_DIR}" BINDERY_NORMALIZATION_TEST="${normalization_test}")
endfunction()
