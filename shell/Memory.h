#pragma once

namespace shell {

// How the program takes memory from the system, settled before anything large is allocated.
void prepareMemory();

} // namespace shell
