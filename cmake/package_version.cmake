# Read by cpack as it makes the package: the version of the build as it
# stands now (cmake/version.cmake writes it at every build).
file(READ "${CPACK_BINDERY_VERSION_FILE}" CPACK_PACKAGE_VERSION)
string(STRIP "${CPACK_PACKAGE_VERSION}" CPACK_PACKAGE_VERSION)
