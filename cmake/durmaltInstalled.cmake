# Run by `cmake --install` (see cmake/durmaltPackage.cmake), after the components' libraries:
# records which components were installed and installs their pkg-config files.
#
# In: DURMALT_LIBRARY_FILES (entries "<component>=<library file in the build tree>"),
# DURMALT_STAGE_DIR (a folder of the build tree for the files made here), DURMALT_CMAKE_DIR and
# DURMALT_PC_DIR (destinations relative to the prefix), DURMALT_PC_SOURCE_DIR (the components'
# .pc files), DURMALT_PC_TEMPLATE (cmake/durmalt.pc.in) and the variables it names.
set(_durmalt_installed "")
foreach(entry IN LISTS DURMALT_LIBRARY_FILES)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  if(EXISTS "${CMAKE_MATCH_2}")
    list(APPEND _durmalt_installed "${CMAKE_MATCH_1}")
  else()
    message(STATUS "Not installing the component ${CMAKE_MATCH_1}: durmalt_${CMAKE_MATCH_1} "
      "was not built")
  endif()
endforeach()

file(MAKE_DIRECTORY "${DURMALT_STAGE_DIR}")
file(WRITE "${DURMALT_STAGE_DIR}/durmalt-installed.cmake"
  "# The components whose libraries were installed (written by cmake --install).\n"
  "set(_durmalt_installed \"${_durmalt_installed}\")\n")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DURMALT_CMAKE_DIR}" TYPE FILE
  FILES "${DURMALT_STAGE_DIR}/durmalt-installed.cmake")

set(_durmalt_pc_files "")
set(_durmalt_pc_all "")
foreach(component IN LISTS _durmalt_installed)
  list(APPEND _durmalt_pc_files "${DURMALT_PC_SOURCE_DIR}/durmalt-${component}.pc")
  list(APPEND _durmalt_pc_all "durmalt-${component}")
endforeach()
list(JOIN _durmalt_pc_all " " DURMALT_PC_ALL)
configure_file("${DURMALT_PC_TEMPLATE}" "${DURMALT_STAGE_DIR}/durmalt.pc" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DURMALT_PC_DIR}" TYPE FILE
  FILES ${_durmalt_pc_files} "${DURMALT_STAGE_DIR}/durmalt.pc")
