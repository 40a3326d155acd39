// The host file operations' one record of seams (file_seams.h).
#include "platform/common/file_seams.h"

namespace platform {

FileSeams fileSeams;

} // namespace platform
