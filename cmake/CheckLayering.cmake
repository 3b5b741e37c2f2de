# Fails when a file includes from a folder its layer may not see:
#   platform/  nothing from bridge/, app/, host/
#   bridge/    nothing from app/, host/
#   app/       nothing from host/ (but the entry, app/main.cpp, which registers the host's objects)
#   host/      nothing from bridge/, app/
# Run as: cmake -DZT_SOURCE_DIR=<source tree> -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ZT_SOURCE_DIR)
  message(FATAL_ERROR "ZT_SOURCE_DIR not set")
endif()

set(forbidden_platform bridge app host)
set(forbidden_bridge app host)
set(forbidden_app host)
set(forbidden_host bridge app)
set(allowed app/main.cpp)

set(violations)
foreach(layer platform bridge app host)
  file(GLOB_RECURSE files RELATIVE ${ZT_SOURCE_DIR} ${ZT_SOURCE_DIR}/${layer}/*.cpp ${ZT_SOURCE_DIR}/${layer}/*.c
       ${ZT_SOURCE_DIR}/${layer}/*.h)
  list(JOIN forbidden_${layer} "|" alternatives)
  foreach(file ${files})
    if(file IN_LIST allowed)
      continue()
    endif()
    file(STRINGS ${ZT_SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX MATCH "[<\"]([^>\"]*)[>\"]" _ "${line}")
      set(included "${CMAKE_MATCH_1}")
      # "host/x.h" from the root, or "../host/x.h" and the like from a folder
      if(included MATCHES "^(\\.\\./)*(${alternatives})/")
        list(APPEND violations "${file}: #include \"${included}\" (${layer}/ may not include ${CMAKE_MATCH_2}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the layering:\n  ${text}")
endif()
