# Product values: product.json is their one source of truth. The C++ settings are
# generated from it here; the page texts are checked against it by the tests.
set(BRIVANE_PRODUCT_JSON "${PROJECT_SOURCE_DIR}/product.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRIVANE_PRODUCT_JSON}")
file(READ "${BRIVANE_PRODUCT_JSON}" _brivane_product)
foreach(_key product_name version release_time identifier package_name package_authors
             package_description package_contact service_origin status_page_url
             windows_local_host)
  string(JSON _value GET "${_brivane_product}" "${_key}")
  string(TOUPPER "${_key}" _upper)
  set(BRIVANE_${_upper} "${_value}")
endforeach()
# The day of the release, for the package's documents, from its time.
string(SUBSTRING "${BRIVANE_RELEASE_TIME}" 0 10 BRIVANE_RELEASE_DATE)

# brivane_embed_text(<target> <NAME> <namespace> <file.js> <header path below generated/>)
# compiles a page script of the shell's own into <target> as a string constant.
function(brivane_embed_text target name namespace input header)
  set(_out "${PROJECT_BINARY_DIR}/shell/generated/${header}")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${_out} -DNAME=${name}
            -DNAMESPACE=${namespace} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake"
    COMMENT "Embedding ${header}")
  string(MAKE_C_IDENTIFIER "embed_${header}" _embed_target)
  add_custom_target(${_embed_target} DEPENDS "${_out}")
  add_dependencies(${target} ${_embed_target})
endfunction()
