# What `cmake --install` puts under the prefix: the kit's static libraries,
# their headers (included as from the repository root, under
# include/orvane), the resource bundle the kit reads at run time, and the
# CMake package that find_package(Orvane) reads.
include(CMakePackageConfigHelpers)

get_property(orvaneTargets GLOBAL PROPERTY ORVANE_INSTALLED_TARGETS)
install(TARGETS ${orvaneTargets} EXPORT OrvaneTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY Platform Classes EmbeddedLibs controls
        DESTINATION ${ORVANE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY Resources/OrvaneResources.bundle DESTINATION ${ORVANE_INSTALL_DATADIR})

set(ORVANE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)
install(EXPORT OrvaneTargets NAMESPACE Orvane:: DESTINATION ${ORVANE_PACKAGE_DIR})
configure_package_config_file(cmake/OrvaneConfig.cmake.in ${PROJECT_BINARY_DIR}/OrvaneConfig.cmake
                              INSTALL_DESTINATION ${ORVANE_PACKAGE_DIR}
                              PATH_VARS ORVANE_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvaneConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvaneConfig.cmake ${PROJECT_BINARY_DIR}/OrvaneConfigVersion.cmake
        DESTINATION ${ORVANE_PACKAGE_DIR})
