#pragma once
// fdatasync of many files at once. Each call waits for its own file's data, but calls that are
// in flight together share the disk's cache flushes and the journal's commits, so a group of
// small files reaches the disk in about the time one file takes alone.
#include <vector>

// Answers, for each descriptor in order, 0 when its data is on the disk, else the errno of its
// failed fdatasync. A failure touches only its own file's answer.
std::vector<int> SyncDataConcurrently(const std::vector<int>& fds);
