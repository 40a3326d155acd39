# vartelio-capture: the show rendered frame by frame on the headless platform into PNG, WAV and MP4.
find_package(PNG REQUIRED)
file(GLOB CAPTURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER CAPTURE_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
add_library(capture_kit STATIC ${CAPTURE_SOURCES})
target_link_libraries(capture_kit PUBLIC vartelio_core platform_headless PNG::PNG)
add_executable(vartelio-capture ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(vartelio-capture PRIVATE capture_kit)
set_target_properties(vartelio-capture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
