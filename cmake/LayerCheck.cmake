# Fails when a file in shell/src includes a header of a higher layer, or of
# no layer of the core (a backend's). The folders are layers, lowest first; a
# file may include its own layer and those below it. The same order is in the
# link lines of the layers' libraries (shell/src/*/CMakeLists.txt).
#   cmake -DSOURCE_DIR=<checkout>/shell/src -P LayerCheck.cmake
set(_layers
  "util"
  "settings,acl,menu,engine,look"  # pure rules that need only util (and settings)
  "platform"                  # the interface a backend implements
  "pages,updater"             # pure rules that speak through the interface
  "ipc"                       # the channel
  "services"                  # the commands
  "app")                      # the top of the core: start-up, context, the command table

function(_layer_of folder out)
  set(_level 0)
  foreach(_layer IN LISTS _layers)
    string(REPLACE "," "|" _names "${_layer}")
    if(folder MATCHES "^(${_names})$")
      set(${out} ${_level} PARENT_SCOPE)
      return()
    endif()
    math(EXPR _level "${_level} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

function(_folder_of path out)
  string(REGEX REPLACE "/.*" "" _first "${path}")
  set(${out} "${_first}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp")
set(_wrong "")
foreach(_file IN LISTS _files)
  _folder_of("${_file}" _from)
  _layer_of("${_from}" _from_level)
  if(_from_level EQUAL -1)
    list(APPEND _wrong "${_file}: its folder ${_from} is in no layer")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${_file}" _includes REGEX "^#include \"[^\"]+/[^\"]+\"")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" _header "${_line}")
    _folder_of("${_header}" _to)
    _layer_of("${_to}" _to_level)
    if(_to_level EQUAL -1)
      list(APPEND _wrong "${_file} includes ${_header}, which is in no layer of the core")
    elseif(_to_level GREATER _from_level)
      list(APPEND _wrong "${_file} includes ${_header}, a higher layer")
    endif()
  endforeach()
endforeach()
if(_wrong)
  list(JOIN _wrong "\n  " _text)
  message(FATAL_ERROR "Includes that run up the layers:\n  ${_text}")
endif()
