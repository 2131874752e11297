# The installed package: the CMake config with its version file, and one pkg-config file per
# component plus durmalt.pc for all. Included from engine/CMakeLists.txt after the components.
include(CMakePackageConfigHelpers)

set(DURMALT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/durmalt)
if(BUILD_SHARED_LIBS)
  set(DURMALT_SHARED ON)
else()
  set(DURMALT_SHARED OFF)
endif()
set(DURMALT_DATA_DIR ${CMAKE_INSTALL_DATADIR}/durmalt)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/durmaltConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/durmaltConfig.cmake
  INSTALL_DESTINATION ${DURMALT_CMAKE_DIR}
  PATH_VARS DURMALT_DATA_DIR)
# Before 1.0 a minor release may change the interface, so a request for 0.1 takes 0.1.x only
# (the shared libraries' SONAME carries the minor version likewise).
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/durmaltConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/durmaltConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/durmaltConfigVersion.cmake
  DESTINATION ${DURMALT_CMAKE_DIR})

# pkg-config: the components' public dependencies in Requires, the private ones in
# Requires.private (a static build is linked with `pkg-config --static`).
if(BUILD_SHARED_LIBS)
  set(DURMALT_PC_CFLAGS "")
else()
  set(DURMALT_PC_CFLAGS " -DDURMALT_STATIC")
endif()
# The way from the .pc files' folder up to the prefix: lib/pkgconfig gives ../..
string(REGEX REPLACE "[^/]+" ".." DURMALT_PC_UP "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(DURMALT_PC_core_REQUIRES "")
set(DURMALT_PC_core_REQUIRES_PRIVATE "nlohmann_json pugixml zlib libzstd")
set(DURMALT_PC_scene_REQUIRES "durmalt-core")
set(DURMALT_PC_scene_REQUIRES_PRIVATE "")
set(DURMALT_PC_sdl2_REQUIRES "durmalt-core sdl2 SDL2_ttf")
set(DURMALT_PC_sdl2_REQUIRES_PRIVATE "SDL2_image")
set(DURMALT_PC_opengl_REQUIRES "durmalt-core sfml-graphics sfml-window sfml-system")
set(DURMALT_PC_opengl_REQUIRES_PRIVATE "gl x11")
foreach(component IN LISTS DURMALT_COMPONENTS)
  set(DURMALT_PC_NAME durmalt-${component})
  set(DURMALT_PC_REQUIRES "${DURMALT_PC_${component}_REQUIRES}")
  set(DURMALT_PC_REQUIRES_PRIVATE "${DURMALT_PC_${component}_REQUIRES_PRIVATE}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/durmalt-component.pc.in
    ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/durmalt-${component}.pc @ONLY)
endforeach()

# The components' libraries are installed when they were built (their install rules are
# OPTIONAL), so the package is completed at install time, by cmake/durmaltInstalled.cmake: it
# writes durmalt-installed.cmake, the list of components whose library is there, beside the
# config, and installs the pkg-config files of those components and durmalt.pc requiring them.
set(DURMALT_INSTALLED_ARGS "")
foreach(component IN LISTS DURMALT_COMPONENTS)
  string(APPEND DURMALT_INSTALLED_ARGS
    "list(APPEND DURMALT_LIBRARY_FILES \"${component}=$<TARGET_FILE:durmalt_${component}>\")\n")
endforeach()
install(CODE "set(DURMALT_LIBRARY_FILES \"\")
${DURMALT_INSTALLED_ARGS}set(DURMALT_STAGE_DIR \"${CMAKE_CURRENT_BINARY_DIR}/installed\")
set(DURMALT_CMAKE_DIR \"${DURMALT_CMAKE_DIR}\")
set(DURMALT_PC_DIR \"${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
set(DURMALT_PC_SOURCE_DIR \"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig\")
set(DURMALT_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/durmalt.pc.in\")
set(DURMALT_PC_UP \"${DURMALT_PC_UP}\")
set(PROJECT_DESCRIPTION \"${PROJECT_DESCRIPTION}\")
set(PROJECT_VERSION \"${PROJECT_VERSION}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/durmaltInstalled.cmake\")")
