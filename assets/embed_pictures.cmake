# Run as cmake -P with OUTPUT (the source to write) and PICTURE_DIR (the folder of IMG_00.pcx ..
# IMG_28.pcx): writes one constant byte array per picture and ImageBank, the table the ids index.
file(GLOB PICTURES ${PICTURE_DIR}/IMG_*.pcx)
list(SORT PICTURES)
list(LENGTH PICTURES count)
if(NOT count EQUAL 29)
  message(FATAL_ERROR "the image bank needs IMG_00.pcx .. IMG_28.pcx, found ${count} pictures")
endif()
set(body "")
set(table "")
set(id 0)
foreach(picture IN LISTS PICTURES)
  get_filename_component(name ${picture} NAME_WE)
  string(SUBSTRING "0${id}" 0 -1 padded)
  string(LENGTH "${padded}" len)
  math(EXPR start "${len} - 2")
  string(SUBSTRING "${padded}" ${start} 2 padded)
  if(NOT name STREQUAL "IMG_${padded}")
    message(FATAL_ERROR "picture ${id} is ${name}, expected IMG_${padded}")
  endif()
  file(READ ${picture} hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 24 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(APPEND body "const std::uint8_t ${name}_bytes[] = {\n    ${bytes}\n};\n\n")
  string(APPEND table "    ${name}_bytes,\n")
  math(EXPR id "${id} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated at build time from assets/IMG_*.pcx by assets/embed_pictures.cmake; not committed.
#include \"gfx/image_bank.h\"

#include <cstdint>

namespace gfx {
namespace {

${body}} // namespace

const std::array<std::span<const std::uint8_t>, ImageCount> ImageBank = {
${table}};

} // namespace gfx
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
