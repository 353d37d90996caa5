#pragma once
// Large buffers (history results: tens of MB) filled right after they are allocated fault in one page at
// a time, which on virtual machines costs more than the copy itself. Advising huge pages for the aligned
// part of such a buffer, before it is first written, makes that a fault per 2 MB.
#include <cstddef>

namespace farnook::common {

// Advises huge pages for the 2 MB-aligned part of [data, data + bytes); a no-op where unsupported.
void adviseHugePages(void* data, std::size_t bytes);

}  // namespace farnook::common
