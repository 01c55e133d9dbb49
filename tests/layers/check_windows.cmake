# Fails when a window folder holds anything but windows: every header there
# declares a widget class (one derived from a Qt widget, dialog or window, or
# from such a class of the same folder) or holds the window's texts
# (<name>Texts.h), and every source file includes a window header of its own
# folder. An operation belongs under orders/ or imports/, where the core
# library builds it without Qt Widgets and tests drive it without a window.
#   cmake -DSOURCE_DIR=<the source tree> -P check_windows.cmake

set(window_folders Vigilo_Form Prevody_Form PrevDoProstr_Form Import_Form)
# The watch lists' logic still waits in the main window's folder for a room
# of its own; nothing else there is logic.
set(waiting Vigilo_Form/DiscountWatch.h Vigilo_Form/DiscountWatch.cpp Vigilo_Form/DiscountGrid.h
            Vigilo_Form/DiscountGrid.cpp Vigilo_Form/ExpiryWatch.h Vigilo_Form/ExpiryWatch.cpp)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(qt_widget "Q[A-Za-z]*(Widget|Dialog|Window|Frame|Box)")
set(violations 0)
set(count 0)
foreach(folder ${window_folders})
  file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h)
  file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp)
  if(NOT headers)
    message(FATAL_ERROR "no headers under ${SOURCE_DIR}/${folder}")
  endif()
  list(REMOVE_ITEM headers ${waiting})
  list(REMOVE_ITEM sources ${waiting})

  # The folder's widget classes: those on a Qt widget first, then those on
  # one of them, until no more are found.
  set(bases "${qt_widget}")
  set(window_headers)
  set(found -1)
  list(LENGTH window_headers now)
  while(NOT found EQUAL now)
    set(found ${now})
    foreach(header ${headers})
      file(STRINGS ${SOURCE_DIR}/${header} lines REGEX "^[ \t]*class[ \t]+[A-Za-z0-9_]+[^;]*:[ \t]*public[ \t]")
      foreach(line ${lines})
        string(REGEX MATCH "public[ \t]+([A-Za-z0-9_:]+)" base "${line}")
        string(REGEX REPLACE "^.*::" "" base "${CMAKE_MATCH_1}")
        foreach(known ${bases})
          if(base MATCHES "^(${known})$")
            string(REGEX MATCH "class[ \t]+([A-Za-z0-9_]+)" declared "${line}")
            list(APPEND bases ${CMAKE_MATCH_1})
            list(APPEND window_headers ${header})
            break()
          endif()
        endforeach()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES bases)
    list(REMOVE_DUPLICATES window_headers)
    list(LENGTH window_headers now)
  endwhile()

  foreach(header ${headers})
    math(EXPR count "${count} + 1")
    list(FIND window_headers ${header} is_window)
    if(is_window EQUAL -1 AND NOT header MATCHES "Texts\\.h$")
      message(SEND_ERROR "${header}: declares no widget class; an operation belongs under orders/ or imports/")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
  foreach(source ${sources})
    math(EXPR count "${count} + 1")
    set(implements_window FALSE)
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${folder}/[^\"]+\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      list(FIND window_headers ${included} is_window)
      if(NOT is_window EQUAL -1)
        set(implements_window TRUE)
      endif()
    endforeach()
    if(NOT implements_window)
      message(SEND_ERROR "${source}: belongs to no window of ${folder}/; an operation belongs under orders/ or imports/")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} file(s) in window folders that are no window")
endif()
message(STATUS "window folders: ${count} files, each of a window")
