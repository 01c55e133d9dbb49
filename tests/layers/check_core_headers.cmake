# Fails when an object of the core libraries was compiled with a header of
# Qt Gui, Qt Widgets, Qt PrintSupport or Qt Test: through a path the Qt Core
# include directories reach as well (<QtWidgets/QWidget>), or through a
# precompiled header, which would declare widgets to a file that never
# includes them. Reads what the compiler reported to Ninja, so it runs
# after the build.
#   cmake -DNINJA=<ninja> -DBUILD_DIR=<build dir> -DLIBRARIES=<library file;...> -P check_core_headers.cmake

set(forbidden "/Qt(Gui|Widgets|PrintSupport|Test)/")

# ninja -t deps TARGETS: one block per target, its dependencies indented below it.
function(recorded_headers out)
  execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t deps ${ARGN}
    OUTPUT_VARIABLE log RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ninja -t deps failed (${status})")
  endif()
  set(${out} "${log}" PARENT_SCOPE)
endfunction()

set(objects)
foreach(library ${LIBRARIES})
  file(RELATIVE_PATH library "${BUILD_DIR}" "${library}")
  execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t query ${library}
    OUTPUT_VARIABLE query RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${library} is not a target of ${BUILD_DIR}")
  endif()
  string(REGEX MATCHALL "\n    [^|\n][^\n]*\\.o" inputs "${query}")
  list(TRANSFORM inputs STRIP)
  if(NOT inputs)
    message(FATAL_ERROR "${library}: no objects found")
  endif()
  list(APPEND objects ${inputs})
endforeach()

recorded_headers(log ${objects})
string(REPLACE ";" "\\;" log "${log}")
# One block for each object: its line and its headers' indented lines below it.
string(REGEX REPLACE "\n([^ \n])" ";\\1" blocks "${log}")

set(failures 0)
foreach(block ${blocks})
  string(REGEX MATCH "^[^:\n]+" object "${block}")
  if(object STREQUAL "")
    continue()
  endif()
  if(NOT block MATCHES "#deps [1-9]")
    message(SEND_ERROR "${object}: no headers recorded; build before running this check")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  string(REGEX MATCH "\n *[^\n]*${forbidden}[^\n]*" header "${block}")
  if(header)
    string(STRIP "${header}" header)
    message(SEND_ERROR "${object}: compiled with ${header}; the core libraries build on Qt Core alone")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# A precompiled header the objects take is an input of theirs in the build
# file; the compiler reports its headers at its own compilation only.
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t query ${objects}
  OUTPUT_VARIABLE query RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ninja -t query failed (${status})")
endif()
string(REGEX MATCHALL "[^ \n|]+\\.gch" precompiled "${query}")
list(REMOVE_DUPLICATES precompiled)
foreach(target ${precompiled})
  recorded_headers(log ${target})
  if(NOT log MATCHES "#deps [1-9]")
    message(FATAL_ERROR "${target}: no headers recorded; build before running this check")
  endif()
  string(REGEX MATCH "\n *[^\n]*${forbidden}[^\n]*" header "${log}")
  if(header)
    string(STRIP "${header}" header)
    message(SEND_ERROR "${target}, the precompiled headers of a core library, holds ${header}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

list(LENGTH objects count)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the core libraries' objects or precompiled headers use more than Qt Core")
endif()
message(STATUS "${count} objects of ${LIBRARIES} on Qt Core alone")
