# The version of this build, in one place: cmake/write_version.cmake works it
# out at every build, from the project's version and, in a checkout, git.
# `bindery --version`, the note every reader runtime carries (and so every
# book bound from it) and the package all take it from there.
set(BINDERY_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(bindery_version ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBASE_VERSION=${PROJECT_VERSION}
          -DHEADER=${BINDERY_GENERATED_DIR}/bindery_version.h -DTEXT=${CMAKE_BINARY_DIR}/version.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/write_version.cmake
  BYPRODUCTS ${BINDERY_GENERATED_DIR}/bindery_version.h ${CMAKE_BINARY_DIR}/version.txt
  COMMENT "Working out the version"
  VERBATIM)

# A program that names its version includes "bindery_version.h".
function(bindery_uses_version target)
  target_include_directories(${target} PRIVATE ${BINDERY_GENERATED_DIR})
  add_dependencies(${target} bindery_version)
endfunction()

bindery_uses_version(bindery-reader)
