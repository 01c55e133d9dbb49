# Fails when a source file includes a header of a layer above its own
# (docs/design.md, "Layers"): every #include "DIR/..." of a file in one of
# the directories below must name its own directory or one it may use.
#   cmake -DSOURCE_DIR=<the source tree> -P check_includes.cmake
# Tests, benchmarks and fuzz targets may include anything and are not checked.

# Each directory and the directories it may include, its own aside.
set(below_platform "")
set(below_ui platform)
# The engine knows nothing of orders, imports, windows or other programs' files.
set(below_store platform)
# Other programs' tables, read as files beside the engine.
set(below_formats platform)
set(below_environment store platform ui)
set(below_orders environment store platform ui)
set(below_print orders environment store platform ui)
set(below_print/program print orders environment store platform ui)
set(subsystem_floor print orders environment store formats platform ui)
set(below_Vigilo_Form ${subsystem_floor})
set(below_Prevody_Form ${subsystem_floor})
set(below_PrevDoProstr_Form ${subsystem_floor})
set(below_imports ${subsystem_floor})
# The import windows over the import logic.
set(below_Import_Form imports ${subsystem_floor})
# vigilo-admin lays out installations; the demo lot's photographs go
# through the import's photo store; a move to a server makes the print
# program's scratch table. Its morning mail takes the watch lists'
# logic (not their window), the environments of the transfer's list and the
# print program's tables.
set(below_tools Vigilo_Form print imports orders environment store formats platform ui)
set(below_app Vigilo_Form Prevody_Form PrevDoProstr_Form Import_Form imports tools print/program ${subsystem_floor})
set(layers platform ui store formats environment orders print print/program Vigilo_Form Prevody_Form PrevDoProstr_Form
           imports Import_Form tools app)

# The includes across the floors that the table above does not allow, each
# with its reason: the readers of other programs' tables fail as the engine
# does, with its error type (a header with nothing of the engine in it); the
# data module holds the TipCars import's dBase handles while it is in store/.
set(crossings "formats/DbaseTable.cpp>store/EngineError.h" "formats/ParadoxTable.cpp>store/EngineError.h"
              "store/TData.h>formats/DbaseTable.h")

# Inside store/ each engine's folder is included only by itself and by the
# places that know every engine: the choice of an alias's engine, the
# session (which holds the engines' keys and server connections) and the
# tables' backup and "in use" checks.
set(engine_folders store/server store/sqlite)
set(engine_choosers store/Engines.cpp store/Session.h store/Session.cpp store/TableFiles.cpp store/TableBackup.cpp)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The layer a path inside the tree belongs to: its first directory, or print/program.
function(layer_of path out)
  if(path MATCHES "^print/program/")
    set(${out} print/program PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(globs)
foreach(layer ${layers})
  list(APPEND globs ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
endforeach()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${globs})
list(REMOVE_DUPLICATES files)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}")
endif()

set(violations 0)
foreach(file ${files})
  layer_of(${file} own)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    layer_of(${included} target)
    if(target STREQUAL own)
      foreach(folder ${engine_folders})
        string(FIND "${included}" "${folder}/" in_engine)
        string(FIND "${file}" "${folder}/" own_engine)
        list(FIND engine_choosers "${file}" chooser)
        if(in_engine EQUAL 0 AND NOT own_engine EQUAL 0 AND chooser EQUAL -1)
          message(SEND_ERROR "${file}: includes \"${included}\", but only ${folder}/ and the places that "
                             "choose an engine may (store/Engine.h is the engines' interface)")
          math(EXPR violations "${violations} + 1")
        endif()
      endforeach()
      continue()
    endif()
    list(FIND crossings "${file}>${included}" crossing)
    if(NOT crossing EQUAL -1)
      continue()
    endif()
    list(FIND below_${own} "${target}" allowed)
    list(FIND layers "${target}" known)
    if(allowed EQUAL -1)
      if(known EQUAL -1)
        message(SEND_ERROR "${file}: includes \"${included}\", which is in no layer")
      else()
        string(REPLACE ";" ", " may "${below_${own}}")
        message(SEND_ERROR "${file}: includes \"${included}\", but ${own}/ may include only ${may}")
      endif()
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layers (docs/design.md)")
endif()
message(STATUS "${count} files, every include follows the layers")
