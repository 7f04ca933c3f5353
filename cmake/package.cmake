# What `cmake --install` puts in place besides the programs, and the Debian
# package made from the same install rules by CPack:
#
#   cmake --build build --target package     (or scripts/package)
#
# leaves build/bindery_VERSION_ARCH.deb: the tool, the reader runtimes that
# were built, the manual page, HELP.DOC and the sample book's manuscript in
# share/bindery, a bash completion, and the changelog and copyright files
# Debian asks for. Its dependencies are worked out from the shared libraries
# the tool links (dpkg-shlibdeps), its version is this build's
# (cmake/version.cmake).
include(GNUInstallDirs)
bindery_uses_version(bindery)

# share/bindery: the help text, where a book looks after the current
# directory and PATH, and the manuscript of the sample book, for an author
# to read and to bind (`bindery read /usr/share/bindery/manual.md`).
install(FILES ${CMAKE_SOURCE_DIR}/HELP.DOC ${CMAKE_SOURCE_DIR}/manual/manual.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bindery)
# Where bash-completion loads a command's completion from when it is first
# completed.
install(FILES ${CMAKE_SOURCE_DIR}/package/bindery.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME bindery)

# The static libraries in the programs, whose packages' copyright files the
# package's copyright file carries: the terminal library, and the C and C++
# runtimes of every compiler that built a runtime.
set(static_libraries ${NCURSESW_STATIC} ${TINFO_STATIC})
set(compilers ${CMAKE_CXX_COMPILER})
foreach(target ${cross_targets})
  set(triplet ${BINDERY_TRIPLET_${target}})
  if(target MATCHES "^windows-")
    find_program(BINDERY_CXX_${target} ${triplet}-g++-posix)
  else()
    find_program(BINDERY_CXX_${target} ${triplet}-g++)
    list(APPEND static_libraries /usr/lib/${triplet}/libncursesw.a /usr/lib/${triplet}/libtinfo.a)
  endif()
  list(APPEND compilers ${BINDERY_CXX_${target}})
endforeach()
foreach(compiler ${compilers})
  foreach(name libc.a libstdc++.a libgcc.a libgcc_eh.a libwinpthread.a libmingwex.a)
    execute_process(COMMAND ${compiler} -print-file-name=${name} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(IS_ABSOLUTE "${path}")
      list(APPEND static_libraries ${path})
    endif()
  endforeach()
endforeach()

set(BINDERY_PACKAGE_MAINTAINER "Bindery developers <bindery@example.org>" CACHE STRING
    "The Maintainer of the Debian package, and of its changelog entry")
set(docs ${CMAKE_BINARY_DIR}/package)
add_custom_command(
  OUTPUT ${docs}/bindery.1.gz ${docs}/changelog.gz ${docs}/copyright
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DVERSION_FILE=${CMAKE_BINARY_DIR}/version.txt
          -DOUT=${docs} "-DMAINTAINER=${BINDERY_PACKAGE_MAINTAINER}" "-DSTATIC_LIBRARIES=${static_libraries}"
          -P ${CMAKE_SOURCE_DIR}/cmake/write_package_docs.cmake
  DEPENDS ${CMAKE_BINARY_DIR}/version.txt ${CMAKE_SOURCE_DIR}/manual/bindery.1 ${CMAKE_SOURCE_DIR}/package/copyright
          ${CMAKE_SOURCE_DIR}/cmake/write_package_docs.cmake
  COMMENT "Writing the package's manual page, changelog and copyright"
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${docs}/bindery.1.gz ${docs}/changelog.gz ${docs}/copyright)
add_dependencies(package_docs bindery_version)
install(FILES ${docs}/bindery.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs}/changelog.gz ${docs}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian would report of the runtimes that is so by design, and why.
install(FILES ${CMAKE_SOURCE_DIR}/package/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME bindery)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bindery)
set(CPACK_PACKAGE_CONTACT "${BINDERY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bind manuscripts into self-contained terminal books")
set(CPACK_PACKAGE_DESCRIPTION "\
Bindery binds a manuscript (plain text, Markdown or EPUB) into one
self-contained executable: a full-screen terminal reader with the book
built in. The book pages, scrolls and searches, has a section menu, a
bookmark and a history, prints and saves text, and runs programs named on
its pages. It needs nothing installed where it is read.
.
This package holds the bind tool, bindery, and the reader runtimes that
books are bound into: for this machine, and for each other one the build
made a runtime for (64-bit and 32-bit ARM Linux, 64-bit Windows).")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# The version is read when the package is made, not when the build was
# configured: the build may have moved on to other commits since.
set(CPACK_BINDERY_VERSION_FILE ${CMAKE_BINARY_DIR}/version.txt)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_version.cmake)
include(CPack)
