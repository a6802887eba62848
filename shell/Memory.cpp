#include "Memory.h"

// Any C library header says whether it is glibc.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace shell {

void prepareMemory()
{
#ifdef __GLIBC__
    // glibc maps each large block on its own, but once such a block is freed it raises that size
    // to the freed block's, up to 32 MB: after a day file is read, the document's text of a long
    // day then grows on the heap, copied into fresh memory at each step. At a fixed size a
    // growing text stays mapped, and realloc moves the mapping instead of copying.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

} // namespace shell
