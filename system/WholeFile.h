#pragma once
// Reading and writing a whole file named by a Windows path of a machine, or by a host path when
// no file system is given. Failures raise EInOutError naming the file. A file is replaced only
// once its new content is complete on disk (the old content survives a failed write).
#include "platform/files/FileSystem.h"

#include <string>
#include <string_view>

std::string ReadWholeFile(platform::FileSystem* files, const std::string& fileName);
void WriteWholeFile(platform::FileSystem* files, const std::string& fileName,
                    std::string_view bytes);
// An existing file (not a folder).
bool WholeFileExists(platform::FileSystem* files, const std::string& fileName);
