# Writes the files the package carries besides the programs, for the version
# of this build:
#
#   cmake -DSOURCE_DIR=... -DVERSION_FILE=.../version.txt -DOUT=DIR
#         -DMAINTAINER="..." -DSTATIC_LIBRARIES="a;b" -P write_package_docs.cmake
#
# OUT/bindery.1.gz, the manual page naming this version; OUT/changelog.gz, one
# entry for this version, dated by its commit (so that the same commit gives
# the same file); OUT/copyright, the project's own statement followed by the
# copyright file of each Debian package that one of the static libraries
# linked into the programs comes from. Compressed the way Debian's tools do
# it (gzip -9n: no name or time in the header), so the output depends on its
# inputs alone.
cmake_minimum_required(VERSION 3.20)
file(READ "${VERSION_FILE}" version)
string(STRIP "${version}" version)
file(MAKE_DIRECTORY "${OUT}")

function(write_gzip text path)
  file(WRITE "${path}.tmp" "${text}")
  execute_process(COMMAND gzip -9nf "${path}.tmp" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${path}")
  endif()
  file(RENAME "${path}.tmp.gz" "${path}")
endfunction()

# The manual page's header names the version it documents.
file(READ "${SOURCE_DIR}/manual/bindery.1" page)
string(REGEX REPLACE "\"bindery [^\"]*\"" "\"bindery ${version}\"" page "${page}")
write_gzip("${page}" "${OUT}/bindery.1.gz")

# A changelog entry in Debian's format, dated by the commit built (or by
# SOURCE_DATE_EPOCH, or now, outside a checkout).
set(date "")
find_package(Git QUIET)
if(GIT_EXECUTABLE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 --format=%cD
                  OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(date STREQUAL "")
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
write_gzip("bindery (${version}) unstable; urgency=medium

  * Built from the Bindery repository at version ${version}.

 -- ${MAINTAINER}  ${date}
" "${OUT}/changelog.gz")

# The copyright file: ours, then each static library's package's, once each
# (the cross compilers' packages carry the same texts as the native ones).
file(READ "${SOURCE_DIR}/package/copyright" copyright)
set(seen "")
foreach(library IN LISTS STATIC_LIBRARIES)
  if(NOT EXISTS "${library}")
    continue()
  endif()
  file(REAL_PATH "${library}" library)
  execute_process(COMMAND dpkg-query -S "${library}" OUTPUT_VARIABLE owner
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    continue()
  endif()
  string(REGEX REPLACE ":.*" "" package "${owner}")   # "libncurses-dev:amd64: /usr/..." -> the name
  set(text_file "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${text_file}")
    continue()
  endif()
  file(SHA256 "${text_file}" digest)
  if(digest IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${digest}")
  file(READ "${text_file}" text)
  string(APPEND copyright "\n-------------------------------------------------------------------------------\n"
         "Linked statically: ${package} (${library}):\n\n${text}")
endforeach()
file(WRITE "${OUT}/copyright.tmp" "${copyright}")
file(COPY_FILE "${OUT}/copyright.tmp" "${OUT}/copyright" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}/copyright.tmp")
