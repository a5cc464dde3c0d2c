#pragma once
// Large blocks of memory in huge pages. Every first touch of a 4 KiB page costs a fault, and on
// virtual machines a costly one: filling tens of megabytes of fresh memory can cost more than
// the work done on them.
#include <cstddef>

// Asks for transparent huge pages for the whole 2 MiB pages inside [begin, begin + size), which
// should not have been touched yet. A hint only: small blocks and systems without huge pages
// are left as they are.
void AdviseHugePages(void* begin, std::size_t size);
