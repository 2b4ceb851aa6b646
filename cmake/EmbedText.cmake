# Writes a C++ header that holds a text file as a string constant, so the
# shell's own page scripts live in .js files and are still compiled in.
#   cmake -DINPUT=file.js -DOUTPUT=file.hpp -DNAME=kSomething -DNAMESPACE=brivane::x -P EmbedText.cmake
file(READ "${INPUT}" _text)
set(_delimiter "BRIVANE_EMBEDDED")
string(FIND "${_text}" ")${_delimiter}\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter ${_delimiter}")
endif()
get_filename_component(_name "${INPUT}" NAME)
set(_header "// Generated from ${_name} at build time; edit that file instead.\n#pragma once\n\n#include <string_view>\n\nnamespace ${NAMESPACE} {\ninline constexpr std::string_view ${NAME} = R\"${_delimiter}(${_text})${_delimiter}\";\n}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _header)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_header}")
