// Timer start-up, run by the kernel start.
#pragma once

namespace kx {

// Chooses the time source once (performance counter when usable, else the
// tick count), installs its functions and resets the start stamp.
void TimerStart();

// True when the performance counter was chosen.
bool TimerUsesCounter();

}  // namespace kx
