# vartelio-docs: the options and keys tables of the README and docs/, and the manual page, made
# from show/options.cpp's rows. The manual page is made at build time; `make docs` rewrites the
# Markdown tables in place, and the test DocsTables fails while they differ from the rows.
add_library(docs_text STATIC ${CMAKE_CURRENT_LIST_DIR}/docs_text.cpp)
target_link_libraries(docs_text PUBLIC vartelio_core)
add_executable(vartelio-docs ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
vartelio_program(vartelio-docs platform_headless)
target_link_libraries(vartelio-docs PRIVATE docs_text)
