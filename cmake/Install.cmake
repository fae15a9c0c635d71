include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/host_interface/include/norvel
                  ${PROJECT_SOURCE_DIR}/paradigms/include/norvel
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# An installed tree is relocatable: each library finds its siblings, and the
# module in lib/norvel finds them one folder up.
if(NOT WIN32)
  set_target_properties(Components Paradigms PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(Retrovane Topovane PROPERTIES INSTALL_RPATH "$ORIGIN/..")
endif()

install(TARGETS NorvelCore Components Paradigms
        EXPORT NorvelTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT NorvelTargets
        NAMESPACE Norvel::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Norvel)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/NorvelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/NorvelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Norvel
  PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/NorvelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/NorvelConfig.cmake ${PROJECT_BINARY_DIR}/NorvelConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Norvel)
