/*
 * Builds the path of a backup file for an action. The folder gets a trailing backslash, then the
 * action name follows with every control character and every character of \/:*?"<>| replaced by
 * "_", then a local-time stamp down to the millisecond, then ".reg". For example, folder
 * "D:\Backup" and action "A/B" give "D:\Backup\A_B" followed by the stamp and ".reg".
 */
#include "engine/actions/BackupFileName.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// "_dd_mm_yy_hh_nn_ss_zzz" of the local time now.
std::string BackupTimeStamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Milliseconds come from the same instant as the seconds, so the stamp stays consistent; the
    // remainder of 1000 keeps it to three digits.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[96];
    // tm_mon counts from zero and tm_year from 1900, hence the +1 and the % 100 for two digits.
    std::snprintf(text, sizeof text, "_%02d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

} // namespace

std::string BackupFileName(std::string_view folder, std::string_view actionName) {
    std::string file(folder);
    if (!file.ends_with('\\'))
        file += '\\';
    for (const char c : actionName) {
        const bool forbidden = static_cast<unsigned char>(c) < 0x20 ||
                               std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
        file += forbidden ? '_' : c;
    }
    return file + BackupTimeStamp() + ".reg";
}
