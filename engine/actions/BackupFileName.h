#pragma once
// The file a registry backup goes to: the backup folder, the plug-in's name, the local time as
// "_dd_mm_yy_hh_nn_ss_zzz" and ".reg". The name is the plug-in author's text: every character
// that a Windows file name cannot hold ("\", "/", ":", "*", "?", "\"", "<", ">", "|" and control
// characters) becomes "_", so the backup lands in the backup folder and nowhere else.
#include <string>
#include <string_view>

std::string BackupFileName(std::string_view folder, std::string_view actionName);
