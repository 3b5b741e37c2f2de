# Build rules shared by every folder: the stricter warnings of the layers, the check that no source
# file of the tree is left out of the build, and the check of the include layering.

# -Wshadow on top of the project-wide -Wall -Wextra: a local that hides a member or an outer name
# reads as the one it hides.
function(zt_strict_warnings)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -Wshadow)
  endforeach()
endfunction()

# The folders whose source files must each belong to a target.
set(ZT_SOURCE_FOLDERS platform bridge host app tests bench)
set(ZT_SOURCE_PATTERNS *.cpp *.c *.h *.ui *.qrc)

function(zt_collect_target_sources dir out)
  set(sources)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(targetSources ${target} SOURCES)
    get_target_property(targetDir ${target} SOURCE_DIR)
    if(targetSources)
      foreach(s ${targetSources})
        get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${targetDir})
        list(APPEND sources ${abs})
      endforeach()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    zt_collect_target_sources(${sub} subSources)
    list(APPEND sources ${subSources})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Fails the configuration when a source file of the tree is in no target: a new file (or folder)
# must be named in its folder's CMakeLists.txt, never skipped in silence. Call it last.
function(zt_require_every_source_built)
  zt_collect_target_sources(${CMAKE_SOURCE_DIR} built)
  set(globs)
  foreach(folder ${ZT_SOURCE_FOLDERS})
    foreach(pattern ${ZT_SOURCE_PATTERNS})
      list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/${pattern})
    endforeach()
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${globs})
  set(missing)
  foreach(f ${found})
    if(NOT f IN_LIST built)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      list(APPEND missing ${rel})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "Source files in no target (name each in its folder's CMakeLists.txt):\n  ${text}")
  endif()
endfunction()

# The layering of the includes (cmake/CheckLayering.cmake) checked by every build, before any
# library compiles, and by ctest.
function(zt_check_layering)
  set(script ${CMAKE_SOURCE_DIR}/cmake/CheckLayering.cmake)
  set(globs)
  foreach(folder platform bridge host app)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endforeach()
  file(GLOB_RECURSE layered CONFIGURE_DEPENDS ${globs})
  set(stamp ${CMAKE_BINARY_DIR}/layering.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DZT_SOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${script}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${script} ${layered}
    COMMENT "Checking the include layering"
    VERBATIM)
  add_custom_target(layering ALL DEPENDS ${stamp})
  add_test(NAME layering COMMAND ${CMAKE_COMMAND} -DZT_SOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${script})
endfunction()
