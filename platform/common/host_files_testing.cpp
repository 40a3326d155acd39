// The calls of the host file operations' seams for tests (platform/host_files_testing.h). Nothing
// the program, the page or a tool runs calls them, so no program links this file in.
#include "platform/host_files_testing.h"

#include "platform/common/file_seams.h"

namespace platform {

void useOnlyPortableFileSteps(bool portable) { fileSeams.portableOnly = portable; }

void failNextHostWrite(int posixError) { fileSeams.failWriteWith = posixError; }

} // namespace platform
