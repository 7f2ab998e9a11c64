// The channel's ioctls, one row each: CElmDevice::Ioctl looks its row up here and runs its handler;
// nothing else lists them. The AT commands the handlers send are in elmlink/elm_commands.h, which
// the simulated adapter reads too.
//
// Contract of every row:
// - It runs under the adapter lock, which CElmDevice::Ioctl takes for the whole call, so it never
//   runs beside a write, a periodic message or another ioctl. A row with kAdapterThenState takes
//   the lock of the queue, the periodic slots and the filters inside it (always in that order).
// - The channel is checked before the row runs: another id answers ERR_INVALID_CHANNEL_ID, a lost
//   adapter ERR_DEVICE_NOT_CONNECTED. A row with AnyChannel is also answered on channel 0 (the
//   device itself, as J2534 reads the battery voltage) while a channel is open.
// - Input and Output name what pInput and pOutput point at; a named one is required
//   (ERR_NULL_PARAMETER without it), an unnamed one is neither read nor written.
// - Statuses lists what the row answers besides STATUS_NOERROR before any exchange with the
//   adapter (its argument checks). A row that Blocks talks to the adapter: it may answer too what
//   every exchange answers (kExchangeStatuses), and each of its waits is bounded by the adapter's
//   time-outs. A row that does not block sends nothing to the adapter.
// - pOutput is written only when the row answers STATUS_NOERROR (GET_CONFIG fills the values of
//   its input list as it reads them).
// An id without a row answers ERR_INVALID_IOCTL_ID. IOCTL_EXTENDED_ERRORS is the library's own and
// is answered at the library boundary (elmlink_exports.cpp) without a channel.
#ifndef QUENTA_ELMLINK_ELM_OPERATIONS_H
#define QUENTA_ELMLINK_ELM_OPERATIONS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "passthru/device_operations.h"
#include "passthru/zeph32_vendor.h"
#include "platform/j2534.h"

namespace elm {

class CElmDevice;

// What any exchange with the adapter may answer.
inline constexpr std::array<std::uint32_t, 6> kExchangeStatuses = {
    ERR_DEVICE_NOT_CONNECTED,  // the adapter is gone or stays silent
    ERR_FAILED,                // an answer the library cannot read
    ERR_NOT_SUPPORTED,         // the adapter does not know the command ("?")
    ERR_TIMEOUT,               // the adapter had to be stopped
    ERR_BUFFER_OVERFLOW,       // BUFFER FULL
    ERR_ORG_ECU_INIT_FAILED,   // the bus initiation failed, or UNABLE TO CONNECT
};

enum class Locks : std::uint8_t {
    kAdapter,          // the adapter lock only
    kAdapterThenState  // and the state lock inside it
};

struct IoctlOperation {
    std::uint32_t IoctlId;
    const char* Name;
    const char* Input;   // what pInput points at (nullptr: not read)
    const char* Output;  // what pOutput points at (nullptr: not written)
    bool Blocks;         // talks to the adapter
    Locks Lock;
    bool AnyChannel;            // also answered on channel 0
    zeph::StatusList Statuses;  // answered before any exchange
    std::uint32_t (*Run)(CElmDevice& device, void* input, void* output);
};

// The row of an ioctl; nullptr when there is none.
const IoctlOperation* FindIoctl(std::uint32_t ioctlId);
// All rows, for the checks that hold the table whole.
const IoctlOperation* IoctlOperations(std::size_t* count);

}  // namespace elm

#endif  // QUENTA_ELMLINK_ELM_OPERATIONS_H
