// The device's reading of the driver's messages on both pipes.
#include "device/cycle/pipe_drain.h"

#include "device/cycle/cycle_bounds.h"
#include "interface/link_messages.h"

namespace kx {

namespace {

void MoveBacklog(ReWireDevice* d, CycleOutputRecord* out) {
  while (d->backlogCount > 0 && HasRoom(out)) {
    AppendToList(out, d->backlog[d->backlogHead]);
    d->backlogHead = (d->backlogHead + 1) % kEventBacklog;
    d->backlogCount--;
  }
}

void AppendEvent(ReWireDevice* d, CycleOutputRecord* out, const MixerEvent& e) {
  if (d->backlogCount == 0 && HasRoom(out)) {
    AppendToList(out, e);
    return;
  }
  d->backlog[(d->backlogHead + d->backlogCount) % kEventBacklog] = e;
  d->backlogCount++;
}

}  // namespace

// Reads the cycle pipe: stream start and stop, and transport requests that
// become events of this cycle.
void DrainCyclePipe(ReWireDevice* d, CycleOutputRecord* out) {
  MoveBacklog(d, out);
  while (d->backlogCount < kEventBacklog) {
    uint16_t length = 0;
    if (d->library->comRead(d->port, kCyclePipe, &length, d->pipe1Buffer) != RW_OK || length == 0) break;
    const uint8_t code = d->pipe1Buffer[0];
    MixerEvent e;
    if (code == MSG_STREAM_START) {
      InterlockedOr(&d->state, DEVICE_STREAMING);
      InterlockedExchange(&d->panelLaunched, 0);
    } else if (code == MSG_STREAM_STOP) {
      InterlockedAnd(&d->state, ~LONG(DEVICE_STREAMING));
    } else if (TransportRequestToEvent(d->pipe1Buffer, length, &e)) {
      AppendEvent(d, out, e);
    }
  }
}

void DrainControlPipe(ReWireDevice* d) {
  for (;;) {
    uint16_t length = 0;
    if (d->library->comRead(d->port, kControlPipe, &length, d->pipe0Buffer) != RW_OK || length == 0) break;
    switch (d->pipe0Buffer[0]) {
      case MSG_PANEL_ACTIVE:
      case MSG_STREAM_START:
        InterlockedOr(&d->state, DEVICE_STREAMING);
        break;
      case MSG_PANEL_INACTIVE:
      case MSG_STREAM_STOP:
        InterlockedAnd(&d->state, ~LONG(DEVICE_STREAMING));
        break;
      default:
        break;
    }
  }
}

}  // namespace kx
