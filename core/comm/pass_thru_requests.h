// Thread messages, replies and request records of the communication thread.
// A request record belongs to its requester, which keeps it (and every array it
// points to) alive until the reply for it has arrived.
#ifndef QUENTA_CORE_COMM_PASS_THRU_REQUESTS_H
#define QUENTA_CORE_COMM_PASS_THRU_REQUESTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/j2534.h"

// Requests posted to the thread; the reply to message m is WM_PT_DONE + (m - WM_PT_OPEN).
inline constexpr std::uint32_t WM_PT_OPEN = 0x1000;          // PT_OPEN
inline constexpr std::uint32_t WM_PT_CLOSE = 0x1001;         // no record
inline constexpr std::uint32_t WM_PT_CONNECT = 0x1002;       // PT_CONNECT
inline constexpr std::uint32_t WM_PT_DISCONNECT = 0x1003;    // no record
inline constexpr std::uint32_t WM_PT_WRITEMSGS = 0x1004;     // PT_MSGS
inline constexpr std::uint32_t WM_PT_READMSGS = 0x1005;      // PT_MSGS
inline constexpr std::uint32_t WM_PT_TRANSACT = 0x1006;      // PT_TRANSACTION
inline constexpr std::uint32_t WM_PT_FASTINIT = 0x1007;      // PT_FASTINIT
inline constexpr std::uint32_t WM_PT_FIVEBAUDINIT = 0x1008;  // PT_FIVEBAUD
inline constexpr std::uint32_t WM_PT_SETCONFIG = 0x1009;     // SCONFIG_LIST
inline constexpr std::uint32_t WM_PT_READVERSION = 0x100A;   // PT_VERSION
inline constexpr std::uint32_t WM_PT_NOP = 0x100B;           // no record

// Replies: WM_PT_DONE + n answers WM_PT_OPEN + n.
inline constexpr std::uint32_t WM_PT_DONE = 0x1040;
inline constexpr std::uint32_t WM_PT_OPEN_DONE = 0x1040;
inline constexpr std::uint32_t WM_PT_CLOSE_DONE = 0x1041;
inline constexpr std::uint32_t WM_PT_CONNECT_DONE = 0x1042;
inline constexpr std::uint32_t WM_PT_DISCONNECT_DONE = 0x1043;
inline constexpr std::uint32_t WM_PT_WRITEMSGS_DONE = 0x1044;
inline constexpr std::uint32_t WM_PT_READMSGS_DONE = 0x1045;
inline constexpr std::uint32_t WM_PT_TRANSACT_DONE = 0x1046;
inline constexpr std::uint32_t WM_PT_FASTINIT_DONE = 0x1047;
inline constexpr std::uint32_t WM_PT_FIVEBAUDINIT_DONE = 0x1048;
inline constexpr std::uint32_t WM_PT_SETCONFIG_DONE = 0x1049;
inline constexpr std::uint32_t WM_PT_READVERSION_DONE = 0x104A;
inline constexpr std::uint32_t WM_PT_NOP_DONE = 0x104B;

// Thread queries that the thread accepts and ignores (no reply).
inline constexpr std::uint32_t WM_PT_QUERY_ANSWER = 0x10C0;
inline constexpr std::uint32_t WM_PT_QUERY_ANSWER2 = 0x10C1;

// Vendor ioctls of the interface library used around connect.
inline constexpr unsigned long IOCTL_EXTENDED_ERRORS = 0x10000;
inline constexpr unsigned long IOCTL_SET_RXSTATUS_MASK = 0x10001;
inline constexpr unsigned long IOCTL_SET_PORT_SEARCH = 0x10002;

// Box indications in a received message's RxStatus.
inline constexpr unsigned long RX_STATUS_BOX_READ_AGAIN = 0x01000000;  // bit 24
inline constexpr unsigned long RX_STATUS_BOX_STATUS = 0x02000000;      // bit 25

// The main program sets TxFlags bit 16: the write returns when the box has taken the message.
inline constexpr unsigned long TX_FLAG_WAIT_BOX = 0x00010000;

// WM_PT_OPEN: the registry paths (machine root) of the vendor and of the device.
struct PT_OPEN {
    std::string VendorKey;
    std::string DeviceKey;
};

// WM_PT_CONNECT.
struct PT_CONNECT {
    std::uint32_t ProtocolID = 0;
    std::uint32_t Flags = 0;
};

// WM_PT_WRITEMSGS, WM_PT_READMSGS: NumMsgs is in/out.
struct PT_MSGS {
    std::uint32_t Reserved = 0;
    std::uint32_t NumMsgs = 0;
    PASSTHRU_MSG* Msgs = nullptr;
    std::uint32_t Timeout = 0;
};

// WM_PT_TRANSACT: MsgCount request/response pairs; response i answers request i.
// Each request carries its echo count one byte past its data (Data[DataSize]).
struct PT_TRANSACTION {
    std::uint32_t RetryLimit = 3;  // failed attempts tolerated in the whole transaction
    std::uint32_t MsgCount = 0;
    std::uint32_t WriteTimeout = 1000;  // ms per PassThruWriteMsgs
    std::uint32_t ReadTimeout = 1000;   // ms per PassThruReadMsgs
    std::uint32_t Reserved = 0;         // stored by callers, read by nobody
    PASSTHRU_MSG* Requests = nullptr;
    PASSTHRU_MSG* Responses = nullptr;
    // Functional OBD requests: when set, the answers after each request's first one
    // (other ECUs, further messages) are appended here until none comes within
    // CollectTimeout ms (0: the thread's default). A functional request's further
    // answers are read and dropped when this is null.
    std::vector<PASSTHRU_MSG>* MoreAnswers = nullptr;
    std::uint32_t CollectTimeout = 0;
    // Functional OBD requests: entry i, when there and not 0, is how many ECUs are known
    // to answer request i (their bitmaps name its PID); the wait for further answers ends
    // once that many ECUs have given this request's answer, and CollectTimeout still bounds it.
    const std::vector<std::uint8_t>* ExpectedAnswers = nullptr;
};

// WM_PT_FASTINIT: passed to the FAST_INIT ioctl as they are.
struct PT_FASTINIT {
    PASSTHRU_MSG* Input = nullptr;
    PASSTHRU_MSG* Output = nullptr;
};

// WM_PT_FIVEBAUDINIT: address in, the two key bytes out.
struct PT_FIVEBAUD {
    std::uint8_t Address = 0;
    std::uint8_t KeyByte1 = 0;
    std::uint8_t KeyByte2 = 0;
};

// WM_PT_READVERSION: three 80-character buffers in a row, always NUL-terminated after the reply.
struct PT_VERSION {
    char Firmware[80] = {};
    char Library[80] = {};
    char Api[80] = {};
};

#endif  // QUENTA_CORE_COMM_PASS_THRU_REQUESTS_H
