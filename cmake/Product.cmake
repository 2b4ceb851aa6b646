# Product values: product.json is their one source of truth. The C++ settings are
# generated from it here; the page texts are checked against it by the tests.
set(BRIVANE_PRODUCT_JSON "${PROJECT_SOURCE_DIR}/product.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRIVANE_PRODUCT_JSON}")
file(READ "${BRIVANE_PRODUCT_JSON}" _brivane_product)
foreach(_key product_name version release_date identifier package_name package_authors
             package_description package_contact service_origin status_page_url
             windows_local_host)
  string(JSON _value GET "${_brivane_product}" "${_key}")
  string(TOUPPER "${_key}" _upper)
  set(BRIVANE_${_upper} "${_value}")
endforeach()
