# Moves the debug information out of a freshly linked program or module:
# the file keeps its code and symbols, and the rest goes to
# DEBUG_DIR/.build-id/<first two hex digits>/<the others>.debug, the layout
# debuggers search by the file's build id (gdb: set debug-file-directory
# DEBUG_DIR). The file also names its debug file (.gnu_debuglink), for
# tools that look it up by name. The debug file of its previous link goes.
#
#   cmake -DOBJCOPY=... -DREADELF=... -DFILE=... -DDEBUG_DIR=... -P split-debug.cmake
foreach(var OBJCOPY READELF FILE DEBUG_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "split-debug: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${READELF}" -S -n -W "${FILE}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "split-debug: ${READELF} cannot read ${FILE}")
endif()
# Built without debug information: nothing to move.
if(NOT headers MATCHES "\\.debug_info")
  return()
endif()
if(NOT headers MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "split-debug: ${FILE} has no build id")
endif()
set(relative ".build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
set(debug_file "${DEBUG_DIR}/${relative}")

get_filename_component(name "${FILE}" NAME)
set(record "${DEBUG_DIR}/${name}.build-id")
if(EXISTS "${record}")
  file(READ "${record}" previous)
  if(NOT previous STREQUAL relative)
    file(REMOVE "${DEBUG_DIR}/${previous}")
  endif()
endif()

get_filename_component(folder "${debug_file}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${FILE}" "${debug_file}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "split-debug: cannot copy the debug information of ${FILE}")
endif()
execute_process(COMMAND "${OBJCOPY}" --strip-debug "--add-gnu-debuglink=${debug_file}" "${FILE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "split-debug: cannot strip ${FILE}")
endif()
file(WRITE "${record}" "${relative}")
