// Message ports of the library stand-in: the shared directory of ports
// (found by signature), each port's shared memory with its rings and
// connection state, and this process's table of open port handles.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "message_ring.h"
#include "interface/rewire_records.h"

namespace rwlib {

constexpr int kMaxPipes = 8;
constexpr int kMaxHandles = 64;  // open ports and connections per process

enum class End { Device, Panel };

// Device side.
int32_t CreatePort(const char* signature, int32_t pipeCount, const PipeRecord* pipes, uint32_t* handle);
int32_t DestroyPort(uint32_t handle);
int32_t DeviceCheckConnection(uint32_t handle);  // 110, 111 or 112; checks the panel's process
bool AnyPanelConnected();                        // a panel is connected to a port of this process

// Panel side.
int32_t ConnectPort(const char* signature, uint32_t* handle);
int32_t Disconnect(uint32_t handle);
int32_t PanelCheckConnection(uint32_t handle);  // RW_OK or 110; shared state only
int32_t ConnectionCount();

// Either side, on the pipe's ring towards the other end (send, fit) or from
// it (read, bytes available). No lock, no kernel object.
int32_t Send(End end, uint32_t handle, uint32_t pipe, uint32_t size, const void* bytes);
int32_t Fits(End end, uint32_t handle, uint32_t pipe, uint32_t size);
int32_t Read(End end, uint32_t handle, uint32_t pipe, uint16_t* size, void* buffer);
int32_t BytesAvailable(End end, uint32_t handle, uint32_t pipe, uint32_t* bytes);

// Closes every handle of one end in this process (closing a side).
void CloseAll(End end);

bool ValidSignature(const char* signature);

}  // namespace rwlib
