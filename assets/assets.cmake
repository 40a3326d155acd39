# The pictures built into the program: every assets/IMG_*.pcx becomes a byte array in a source
# generated in the build folder, with ImageBank, the id-to-bytes table, and is compiled into
# the gfx library (gfx/CMakeLists.txt includes this file). The source is made again whenever a
# picture changes.
file(GLOB VARTELIO_PICTURES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/IMG_*.pcx)
list(SORT VARTELIO_PICTURES)
set(VARTELIO_IMAGE_SOURCE ${CMAKE_BINARY_DIR}/generated/gfx/image_bank_data.cpp)
add_custom_command(
  OUTPUT ${VARTELIO_IMAGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${VARTELIO_IMAGE_SOURCE} -DPICTURE_DIR=${CMAKE_CURRENT_LIST_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_pictures.cmake
  DEPENDS ${VARTELIO_PICTURES} ${CMAKE_CURRENT_LIST_DIR}/embed_pictures.cmake
  COMMENT "Embedding ${CMAKE_CURRENT_LIST_DIR}/IMG_*.pcx"
  VERBATIM)
target_sources(gfx PRIVATE ${VARTELIO_IMAGE_SOURCE})
