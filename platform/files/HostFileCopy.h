#pragma once
// Copies one host file as CopyFile does: content, attributes (archive added) and last-write
// time. The copy is written to a temporary file beside the target and renamed into place, so a
// failed copy leaves an existing target untouched.
#include <string>

namespace platform {

// `replace` false keeps an existing target and fails with ERROR_FILE_EXISTS. Answers false with
// the last error set.
bool CopyHostFile(const std::string& source, const std::string& target, bool replace);

} // namespace platform
