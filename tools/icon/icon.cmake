# The desktop icons, made at build time from the skull and crossbones (IMG_17) in the hicolor
# sizes, into build/icons/SIZExSIZE/apps/vartelio.png.
find_package(PNG REQUIRED)
add_executable(make_icons ${CMAKE_CURRENT_LIST_DIR}/make_icons.cpp)
vartelio_program(make_icons platform_headless)
target_link_libraries(make_icons PRIVATE PNG::PNG)
set(VARTELIO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(VARTELIO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VARTELIO_ICON_PICTURE 17)
set(icon_files)
foreach(size IN LISTS VARTELIO_ICON_SIZES)
  list(APPEND icon_files ${VARTELIO_ICON_DIR}/${size}x${size}/apps/vartelio.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND make_icons ${VARTELIO_ICON_PICTURE} ${VARTELIO_ICON_DIR} ${VARTELIO_ICON_SIZES}
  DEPENDS make_icons VERBATIM)
add_custom_target(icons ALL DEPENDS ${icon_files})
