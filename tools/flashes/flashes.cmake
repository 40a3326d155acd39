# vartelio-flashes: the flash analyser, as a library (the tests run it over the show in-process)
# and as a program that runs the show in virtual time and reports its flashes.
add_library(flash_analysis STATIC ${CMAKE_CURRENT_LIST_DIR}/analysis.cpp ${CMAKE_CURRENT_LIST_DIR}/show_run.cpp)
target_link_libraries(flash_analysis PUBLIC vartelio_core platform_headless)
add_executable(vartelio-flashes ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
vartelio_program(vartelio-flashes platform_headless)
target_link_libraries(vartelio-flashes PRIVATE flash_analysis)
set_target_properties(vartelio-flashes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The per-pixel loop runs over every screen of a whole show: optimised in every build, so that a
# Debug or sanitizer build's tests measure a show in seconds as well.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/analysis.cpp PROPERTIES COMPILE_OPTIONS -O2)
