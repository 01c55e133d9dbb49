# Fails when a source outside store/ spells a table file's name itself
# ("Prijeti.DB", "Pokladna.db", "caccars.dbf"): every table is named through
# store/TableNames.h, so that one spelling of each is written and compared.
#   cmake -DSOURCE_DIR=<the source tree> -P check_table_names.cmake
# Comments may name tables; tests, benchmarks and fuzz targets are not checked.

set(checked platform ui formats environment orders print Vigilo_Form Prevody_Form PrevDoProstr_Form imports Import_Form tools
            app)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(globs)
foreach(dir ${checked})
  list(APPEND globs ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.cpp)
endforeach()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${globs})
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}")
endif()

# A whole string literal that is a name with a table file's extension.
set(literal "\"[A-Za-z0-9_]+\\.[Dd][Bb][Ff]?\"")

set(violations 0)
foreach(file ${files})
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${literal}")
  foreach(line ${lines})
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "${literal}")
      string(STRIP "${line}" shown)
      message(SEND_ERROR "${file}: names a table itself (use store/TableNames.h): ${shown}")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} table name(s) spelled outside store/")
endif()
message(STATUS "table names: ${count} sources checked")
