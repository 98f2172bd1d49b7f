// Records exchanged with a ReWire mixer through the ReWire library, and the
// ReWire result codes. Little-endian, byte-exact, 32-bit pointers: these are
// the layouts the mixer and the library use, so every offset is asserted.
//
// Every record begins with its own size in bytes. The device never validates
// the size words it is given (it clamps what it copies, see the device role).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "interface/link_constants.h"

static_assert(sizeof(void*) == 4, "the ReWire records are a 32-bit interface");

// ReWire result codes: what the library's entry points and the device entry
// points return. 1 is success; connection checks answer with 110 to 112.
enum ReWireResult : int32_t {
  RW_OK = 1,
  RW_ERR_OUT_OF_MEMORY = 2,       // the library ran out of memory
  RW_ERR_BUSY = 4,                // a port's panel end is taken by a live panel
  RW_ERR_NOT_OPEN = 5,            // the side is not open in this process
  RW_ERR_ALREADY_OPEN = 6,        // a side, or the one device, is open already
  RW_ERR_SIGNATURE_IN_USE = 7,    // a live device port has that signature
  RW_ERR_NO_MEMORY = 8,           // memory, a buffer or a shared block cannot be made
  RW_ERR_LIBRARY_NOT_FOUND = 9,   // library missing or of the wrong major version
  RW_ERR_LIBRARY_FILE_MISSING = 100,  // a file the library needs is missing
  RW_ERR_ENTRY_MISSING = 101,     // the library lacks a required entry point
  RW_ERR_BAD_PARAMETER = 105,     // null pointer, bad size, bad pipe, bad text
  RW_ERR_BAD_HANDLE = 106,        // not a live port or connection handle
  RW_ERR_NO_SUCH_PORT = 107,      // no device port with that signature
  RW_ERR_DOES_NOT_FIT = 108,      // the message does not fit the pipe now
  RW_ERR_MIXER_NOT_RUNNING = 109, // no mixer application runs
  RW_NOT_CONNECTED = 110,         // panel side: the device end is gone
  RW_PANEL_CONNECTED = 111,       // device side: a panel is connected
  RW_PANEL_GONE = 112,            // device side: the panel disconnected or died
  RW_ERR_LIBRARY_BAD_FORMAT = 113,  // the library file is not a loadable module
  RW_NO_MESSAGE = 114,            // read: the pipe holds no message (size 0)
  RW_ERR_INTERNAL = 202,          // a failure inside the library
};

// Interface version passed to the library's open calls and reported by the
// device: major * 1000000 + minor * 1000 + revision.
constexpr int32_t kReWireInterfaceVersion = 1000000;
constexpr int32_t kDeviceVersion = 1000000;

// Channel bit sets: channel n is bit n % 32 of word n / 32.
constexpr int kMaxChannels = 256;
constexpr int kChannelBitWords = kMaxChannels / 32;  // 8
constexpr int kMaxStereoPairs = 128;
constexpr int kStereoPairBitWords = kMaxStereoPairs / 32;  // 4
constexpr int kChannelNameBytes = 32;

inline bool TestBit(const uint32_t* words, int n) { return (words[n >> 5] >> (n & 31)) & 1u; }
inline void SetBit(uint32_t* words, int n) { words[n >> 5] |= 1u << (n & 31); }

#pragma pack(push, 4)

struct AudioFormatRecord {
  int32_t size;        // 12
  int32_t sampleRate;  // Hz
  int32_t maxFrames;   // maximum frames per audio cycle
};
static_assert(sizeof(AudioFormatRecord) == 12, "AudioFormatRecord");
static_assert(offsetof(AudioFormatRecord, sampleRate) == 4, "AudioFormatRecord");
static_assert(offsetof(AudioFormatRecord, maxFrames) == 8, "AudioFormatRecord");

struct DeviceOpenRecord {
  int32_t size;  // 16
  AudioFormatRecord format;
};
static_assert(sizeof(DeviceOpenRecord) == 16, "DeviceOpenRecord");
static_assert(offsetof(DeviceOpenRecord, format) == 4, "DeviceOpenRecord");

struct DeviceInfoRecord {
  int32_t size;                                  // 8288, filled by the mixer
  char name[32];                                 // ANSI, NUL-terminated
  int32_t channelCount;
  char channelNames[kMaxChannels][kChannelNameBytes];
  uint32_t defaultChannelBits[kChannelBitWords];
  uint32_t stereoPairBits[kStereoPairBitWords];  // pair p covers 2p and 2p + 1
  int32_t libraryValue;                          // 512, defined by the library
  int32_t version;                               // device version, 1000000
};
static_assert(sizeof(DeviceInfoRecord) == 8288, "DeviceInfoRecord");
static_assert(offsetof(DeviceInfoRecord, name) == 4, "DeviceInfoRecord");
static_assert(offsetof(DeviceInfoRecord, channelCount) == 36, "DeviceInfoRecord");
static_assert(offsetof(DeviceInfoRecord, channelNames) == 40, "DeviceInfoRecord");
static_assert(offsetof(DeviceInfoRecord, defaultChannelBits) == 8232, "DeviceInfoRecord");
static_assert(offsetof(DeviceInfoRecord, stereoPairBits) == 8264, "DeviceInfoRecord");
static_assert(offsetof(DeviceInfoRecord, libraryValue) == 8280, "DeviceInfoRecord");
static_assert(offsetof(DeviceInfoRecord, version) == 8284, "DeviceInfoRecord");
constexpr int32_t kDeviceInfoLibraryValue = 512;

// One event to or from the mixer; zero-filled, its meaning set by its type
// (the event types are in link_messages.h).
struct MixerEvent {
  uint16_t type;
  uint16_t reserved0;
  int32_t first;    // position (reposition) or loop start (loop)
  int32_t second;   // loop end (loop)
  uint8_t loopOn;   // loop on, non-zero = on (loop)
  uint8_t reserved1[11];
};
static_assert(sizeof(MixerEvent) == 24, "MixerEvent");
static_assert(offsetof(MixerEvent, first) == 4, "MixerEvent");
static_assert(offsetof(MixerEvent, second) == 8, "MixerEvent");
static_assert(offsetof(MixerEvent, loopOn) == 12, "MixerEvent");

struct EventListHeader {
  int32_t size;       // 20
  int32_t eventSize;  // 24
  int32_t count;      // events in the list
  int32_t capacity;   // room of the array, in events
  MixerEvent* events;
};
static_assert(sizeof(EventListHeader) == 20, "EventListHeader");
static_assert(offsetof(EventListHeader, eventSize) == 4, "EventListHeader");
static_assert(offsetof(EventListHeader, count) == 8, "EventListHeader");
static_assert(offsetof(EventListHeader, capacity) == 12, "EventListHeader");
static_assert(offsetof(EventListHeader, events) == 16, "EventListHeader");

// Play modes of a cycle.
enum : uint32_t { PLAY_STOPPED = 0, PLAY_PLAYING = 1, PLAY_JUMPED = 2 };

struct CycleInputRecord {
  int32_t size;                  // 1116
  EventListHeader events;        // events from the mixer (the device reads none)
  uint32_t requestedBits[kChannelBitWords];
  float* buffers[kMaxChannels];  // the mixer's buffers, one per channel
  int32_t songPosition;          // 15360 units per quarter note
  uint32_t framesToRender;       // at most the format's maximum frames
  uint32_t playMode;             // PLAY_*
  uint32_t tempo;                // thousandths of a beat per minute
  uint32_t signature1;           // first time-signature word
  uint32_t signature2;           // second time-signature word
  int32_t loopStart;             // 15360 units per quarter note
  int32_t loopEnd;
  uint32_t loopOn;               // non-zero = on
};
static_assert(sizeof(CycleInputRecord) == 1116, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, events) == 4, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, requestedBits) == 24, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, buffers) == 56, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, songPosition) == 1080, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, framesToRender) == 1084, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, playMode) == 1088, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, tempo) == 1092, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, signature1) == 1096, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, signature2) == 1100, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, loopStart) == 1104, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, loopEnd) == 1108, "CycleInputRecord");
static_assert(offsetof(CycleInputRecord, loopOn) == 1112, "CycleInputRecord");

struct CycleOutputRecord {
  int32_t size;            // 56
  EventListHeader events;  // events to the mixer; the device appends
  uint32_t servedBits[kChannelBitWords];
};
static_assert(sizeof(CycleOutputRecord) == 56, "CycleOutputRecord");
static_assert(offsetof(CycleOutputRecord, events) == 4, "CycleOutputRecord");
static_assert(offsetof(CycleOutputRecord, servedBits) == 24, "CycleOutputRecord");

// Describes one pipe of a message port: the ring capacity device to panel
// and panel to device, in bytes (each also the largest message it carries).
struct PipeRecord {
  int32_t size;  // 12
  int32_t toPanelCapacity;
  int32_t toDeviceCapacity;
};
static_assert(sizeof(PipeRecord) == 12, "PipeRecord");
static_assert(offsetof(PipeRecord, toPanelCapacity) == 4, "PipeRecord");
static_assert(offsetof(PipeRecord, toDeviceCapacity) == 8, "PipeRecord");

#pragma pack(pop)
