# The soundtrack: its composer as a library (the tests check the committed module against it),
# make-soundtrack to write vartelio.s3m, and render-soundtrack to hear and measure it against the
# rows the show flashes on, found by running the show on the headless platform.
add_library(soundtrack STATIC
  ${CMAKE_CURRENT_LIST_DIR}/instruments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/score.cpp)
target_link_libraries(soundtrack PUBLIC s3mwriter)

add_library(soundtrack_render STATIC ${CMAKE_CURRENT_LIST_DIR}/render.cpp ${CMAKE_CURRENT_LIST_DIR}/show_flashes.cpp)
target_link_libraries(soundtrack_render PUBLIC soundtrack vartelio_core platform_headless PkgConfig::XMP)

add_executable(make-soundtrack ${CMAKE_CURRENT_LIST_DIR}/make_soundtrack.cpp)
target_link_libraries(make-soundtrack PRIVATE soundtrack)

add_executable(render-soundtrack ${CMAKE_CURRENT_LIST_DIR}/render_soundtrack.cpp)
vartelio_program(render-soundtrack platform_headless)
target_link_libraries(render-soundtrack PRIVATE soundtrack_render)
