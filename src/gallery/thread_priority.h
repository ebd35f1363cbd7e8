// The gallery's background threads (the scan and the drawing of pictures) run at a lower
// priority than the window's thread, so that on a busy machine input and painting come
// first and the event loop keeps turning.
#pragma once

namespace tess {

// Lowers the calling thread's scheduling priority (Linux: its nice value, by 5); threads it
// starts afterwards inherit it. Failure is harmless and ignored.
void LowerThreadPriority();

}  // namespace tess
