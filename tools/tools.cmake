# The generators and tools: each folder under tools/ that builds something brings its own
# <folder>.cmake, included here.
file(GLOB VARTELIO_TOOL_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/*.cmake)
foreach(tool_file IN LISTS VARTELIO_TOOL_FILES)
  include(${tool_file})
endforeach()
