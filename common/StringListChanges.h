#pragma once
// A count of the changes made to the texts of every TStringList in the process (adds, puts,
// deletes, sorts, copies, moves, destruction). A cache made from a list's content stays valid
// for that same list while the count stays where it was, and need not compare the content.
#include <cstdint>

uint64_t StringListChanges();
