// The device's operations, one row each: the ioctls a caller runs through PassThruIoctl and the
// thread messages the command thread carries out. CPassThruDevice::DispatchIoctl and
// CPassThruDevice::Dispatch look their row up here; nothing else lists the operations. The box
// commands themselves and the box's side of each are in passthru/box_commands.h, which the
// simulated box reads too.
//
// Contract of every ioctl row:
// - It runs behind the call gate (CPassThruDevice::Ioctl has checked the channel), so Close waits
//   for it to leave; IOCTL_CLOSE_BOX_SESSION alone leaves the gate first (it ends the device).
// - statuses lists what the row answers besides STATUS_NOERROR before any box transaction (its
//   argument checks). A row with a message posts it to the command thread and waits without limit
//   for the answer (blocks): it may answer too what every transaction answers
//   (kTransactionStatuses) and the code of the box's refusal. A row without a message (kLocal)
//   works on the caller's thread under the locks of the queue or table it touches and never waits
//   for the box.
// - Output is written only when the row answers STATUS_NOERROR.
// The library's own ioctls (IOCTL_EXTENDED_ERRORS, IOCTL_SET_PORT_SEARCH, IOCTL_OPEN_BOX_SESSION)
// are answered at the library boundary (zeph32_exports.cpp) and never reach the device; so is
// IOCTL_CLOSE_BOX_SESSION's gate handling (CPassThruDevice::CloseBoxSession).
//
// Contract of every thread row: run on the command thread only, one at a time; the request is
// the row's type (the poster made it so); the answer is the request's status, given once through
// CRequest::Complete by the caller of run. A cancelled request never reaches run. run holds no
// lock while it waits for the box: the receiver hands the reply over under m_ResponseLock; the
// wait ends with the reply, the box's refusal, a stop, a dead line or the third sending without
// an answer (kTransactionStatuses).
// PTM_ACK_BOX_FRAME carries no request and has no row: the box's own frame is answered at once.
#ifndef QUENTA_PASSTHRU_DEVICE_OPERATIONS_H
#define QUENTA_PASSTHRU_DEVICE_OPERATIONS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "passthru/request.h"
#include "passthru/zeph32_vendor.h"
#include "platform/j2534.h"

class CPassThruDevice;

namespace zeph {

// What any box transaction may answer besides the box's own refusal code.
inline constexpr std::array<std::uint32_t, 3> kTransactionStatuses = {
    ERR_DEVICE_NOT_CONNECTED,     // the line is dead, the box stayed silent, or the device closed
    ERR_ORG_ERROR_EVENT_OCCURED,  // stopped while waiting
    ERR_ORG_LINK_ERROR,           // a reply too short or malformed
};

// Statuses of a row, 0 filling the rest.
using StatusList = std::array<std::uint32_t, 6>;

// No thread message: the operation is done on the caller's thread.
inline constexpr std::uint32_t kLocal = 0;
// The box command of a row whose request carries its own frame.
inline constexpr std::uint8_t kCallersFrame = 0;

struct IoctlOperation {
    std::uint32_t ioctlId;
    const char* name;
    const char* input;        // what pInput points at (nullptr: not read)
    const char* output;       // what pOutput points at (nullptr: not written)
    std::uint32_t message;    // the thread message posted, kLocal for none (then it never blocks)
    std::uint8_t boxCommand;  // the box command it ends in, when it has a message
    StatusList statuses;      // answered before any transaction
    std::uint32_t (*run)(CPassThruDevice& device, void* input, void* output);

    bool Blocks() const { return message != kLocal; }
};

struct ThreadOperation {
    std::uint32_t message;
    const char* name;
    const char* request;      // the CRequest type that comes with the message
    std::uint8_t boxCommand;  // kCallersFrame: the request's own frame
    StatusList statuses;      // answered without a transaction (the request could not be sent)
    std::uint32_t (*run)(CPassThruDevice& device, CRequest& request);
};

// The row of an ioctl or a thread message; nullptr when there is none.
const IoctlOperation* FindIoctl(std::uint32_t ioctlId);
const ThreadOperation* FindThreadOperation(std::uint32_t message);

// All rows, for the checks that hold the tables whole.
const IoctlOperation* IoctlOperations(std::size_t* count);
const ThreadOperation* ThreadOperations(std::size_t* count);

}  // namespace zeph

#endif  // QUENTA_PASSTHRU_DEVICE_OPERATIONS_H
