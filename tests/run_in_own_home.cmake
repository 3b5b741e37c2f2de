# Runs one test program with HOME, the XDG folders and TMPDIR pointed into a fresh folder of its own
# (a new folder below FOLDER for every run, so that two runs of one suite at once never share one;
# removed when the run passes, kept for a look when it fails), and fails when the program fails or
# writes into the user's account home. That home is
# found from the account rather than from HOME (as the Java machine does); PRELOAD, the library of
# tests/fixtures/account_home, makes the account name FOLDER/account-home instead, which must stay
# empty. Checking the real home instead would also see whatever else runs on the machine.
#   cmake -DFOLDER=<folder> -DPRELOAD=<library> [-DKEEP_FAILED=OFF] -P run_in_own_home.cmake -- <program> [arguments...]
# KEEP_FAILED=OFF removes the folder of a failed run too, for a check that is meant to fail.
set(command)
set(collect OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(collect)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(collect ON)
  endif()
endforeach()
if(NOT FOLDER OR NOT PRELOAD OR NOT command)
  message(FATAL_ERROR "usage: cmake -DFOLDER=<folder> -DPRELOAD=<library> -P run_in_own_home.cmake -- <program> [arguments...]")
endif()

# A name no other run takes: CMake seeds its random texts from the system's random source.
string(RANDOM LENGTH 12 run)
set(FOLDER "${FOLDER}/run-${run}")
foreach(sub home data config cache state runtime tmp account-home)
  file(MAKE_DIRECTORY "${FOLDER}/${sub}")
endforeach()
file(CHMOD "${FOLDER}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(ENV{HOME} "${FOLDER}/home")
set(ENV{XDG_DATA_HOME} "${FOLDER}/data")
set(ENV{XDG_CONFIG_HOME} "${FOLDER}/config")
set(ENV{XDG_CACHE_HOME} "${FOLDER}/cache")
set(ENV{XDG_STATE_HOME} "${FOLDER}/state")
set(ENV{XDG_RUNTIME_DIR} "${FOLDER}/runtime")
set(ENV{TMPDIR} "${FOLDER}/tmp")
set(ENV{ZT_ACCOUNT_HOME} "${FOLDER}/account-home")
string(STRIP "${PRELOAD} $ENV{LD_PRELOAD}" preload)
set(ENV{LD_PRELOAD} "${preload}")
# A sanitized program checks that its runtime comes first among the libraries: the preload does.
string(STRIP "$ENV{ASAN_OPTIONS}:verify_asan_link_order=0" asanOptions)
string(REGEX REPLACE "^:" "" asanOptions "${asanOptions}")
set(ENV{ASAN_OPTIONS} "${asanOptions}")
# Leaks of the system's libraries (lsan.supp) are not the suite's to find.
string(STRIP "$ENV{LSAN_OPTIONS}:suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0" lsanOptions)
string(REGEX REPLACE "^:" "" lsanOptions "${lsanOptions}")
set(ENV{LSAN_OPTIONS} "${lsanOptions}")
# The Java machine (Apache FOP, with its font cache) is told HOME: the program lets it keep its
# files in the user's home, where the suites' renders must not.
string(STRIP "-Duser.home=${FOLDER}/home $ENV{JAVA_ARGS}" javaArgs)
set(ENV{JAVA_ARGS} "${javaArgs}")

execute_process(COMMAND ${command} RESULT_VARIABLE result)

set(failures)
if(NOT result EQUAL 0)
  list(APPEND failures "the program ended with ${result}")
endif()
file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${FOLDER}/account-home" "${FOLDER}/account-home/*")
if(written)
  list(JOIN written "\n  " text)
  list(APPEND failures "it wrote into the user's home (here ${FOLDER}/account-home) rather than its own folder:\n  ${text}")
endif()
if(failures)
  list(JOIN failures "\n" text)
  if(DEFINED KEEP_FAILED AND NOT KEEP_FAILED)
    file(REMOVE_RECURSE "${FOLDER}")
  else()
    string(APPEND text "\n(the run's folder is kept: ${FOLDER})")
  endif()
  message(FATAL_ERROR "${text}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
