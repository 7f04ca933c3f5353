# Works out the version of this build and writes it where the programs and
# the package take it from. Run as a script at every build (a commit or an
# edit changes the version without a new configure):
#
#   cmake -DSOURCE_DIR=... -DBASE_VERSION=0.1.0 -DHEADER=.../bindery_version.h
#         -DTEXT=.../version.txt -P write_version.cmake
#
# The version is the project's own (BASE_VERSION) as it stands outside a git
# checkout, or at a tag vBASE_VERSION with nothing changed. Anywhere else in a
# checkout it is BASE_VERSION+N.gHASH, N the commits since the newest tag
# v<digits>... (since the first commit when there is none), with ".dirty" for
# changes not yet committed: "0.1.0+42.g1a2b3c4.dirty". That form is both a
# version that dpkg orders (a later commit sorts higher) and a name git finds.
# The files are rewritten only when the version changed, so an unchanged
# version rebuilds nothing.
cmake_minimum_required(VERSION 3.20)
set(version "${BASE_VERSION}")
find_package(Git QUIET)
if(GIT_EXECUTABLE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --tags --long --dirty --always
                          --match "v[0-9]*"
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE described_status ERROR_QUIET)
  if(described_status EQUAL 0 AND described)
    set(dirty "")
    if(described MATCHES "-dirty$")
      set(dirty ".dirty")
      string(REGEX REPLACE "-dirty$" "" described "${described}")
    endif()
    if(described MATCHES "^(v.*)-([0-9]+)-g([0-9a-f]+)$")
      # vTAG-N-gHASH: N commits after the tag.
      set(tag "${CMAKE_MATCH_1}")
      set(count "${CMAKE_MATCH_2}")
      set(hash "${CMAKE_MATCH_3}")
    else()
      # No tag: a bare abbreviated hash, counted from the first commit.
      set(tag "")
      set(hash "${described}")
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-list --count HEAD
                      OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT (tag STREQUAL "v${BASE_VERSION}" AND count STREQUAL "0" AND dirty STREQUAL ""))
      set(version "${BASE_VERSION}+${count}.g${hash}${dirty}")
    endif()
  endif()
endif()

# The same as four numbers, as a Windows version resource holds it: the
# project's three and the commits since its tag.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" base_numbers "${BASE_VERSION}")
set(words "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3}")
if(DEFINED count AND count MATCHES "^[0-9]+$" AND count LESS 65536)
  string(APPEND words ",${count}")
else()
  string(APPEND words ",0")
endif()
set(header_text "// Written by the build (cmake/write_version.cmake): the version of this build.\n#define BINDERY_VERSION \"${version}\"\n#define BINDERY_VERSION_WORDS ${words}\n")
set(old "")
if(EXISTS "${HEADER}")
  file(READ "${HEADER}" old)
endif()
if(NOT old STREQUAL header_text)
  file(WRITE "${HEADER}" "${header_text}")
endif()
if(TEXT)
  set(old "")
  if(EXISTS "${TEXT}")
    file(READ "${TEXT}" old)
  endif()
  if(NOT old STREQUAL "${version}\n")
    file(WRITE "${TEXT}" "${version}\n")
  endif()
endif()
