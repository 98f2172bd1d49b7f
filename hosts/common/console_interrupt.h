// The console's interrupt (Ctrl-C, Ctrl-Break) for the hosts: once caught, it
// no longer ends the process; the host looks at Interrupted() at its cycle
// boundaries, stops there, finishes its files and its summary, and exits with
// kExitInterrupted. Under Wine a SIGINT to the process arrives as Ctrl-C.
#pragma once

namespace hosts {

// Exit status of a host that stopped on the console's interrupt (as shells
// report a program ended by SIGINT).
constexpr int kExitInterrupted = 130;

// Installs the handler; false when the system refused it.
bool CatchInterrupt();
// True from the first interrupt on. A plain read of a flag: cheap enough for
// every audio cycle.
bool Interrupted();

}  // namespace hosts
