/* SAE J2534-1 (version 02.02) pass-thru programming interface.
 *
 * Shared by every side of the interface: the library that implements it and
 * the program that loads it. Types are written as the SAE header writes them
 * (unsigned long, long results), which is how Linux J2534 libraries are built,
 * so any vendor's library can be loaded. */
#ifndef QUENTA_PLATFORM_J2534_H
#define QUENTA_PLATFORM_J2534_H

#ifdef __cplusplus
extern "C" {
#endif

/* Protocol ids */
#define J1850VPW 1
#define J1850PWM 2
#define ISO9141 3
#define ISO14230 4
#define CAN 5
#define ISO15765 6
#define SCI_A_ENGINE 7
#define SCI_A_TRANS 8
#define SCI_B_ENGINE 9
#define SCI_B_TRANS 10

/* Status codes */
#define STATUS_NOERROR 0x00
#define ERR_NOT_SUPPORTED 0x01
#define ERR_INVALID_CHANNEL_ID 0x02
#define ERR_INVALID_PROTOCOL_ID 0x03
#define ERR_NULL_PARAMETER 0x04
#define ERR_INVALID_IOCTL_VALUE 0x05
#define ERR_INVALID_FLAGS 0x06
#define ERR_FAILED 0x07
#define ERR_DEVICE_NOT_CONNECTED 0x08
#define ERR_TIMEOUT 0x09
#define ERR_INVALID_MSG 0x0A
#define ERR_INVALID_TIME_INTERVAL 0x0B
#define ERR_EXCEEDED_LIMIT 0x0C
#define ERR_INVALID_MSG_ID 0x0D
#define ERR_INVALID_ERROR_ID 0x0E
#define ERR_INVALID_IOCTL_ID 0x0F
#define ERR_BUFFER_EMPTY 0x10
#define ERR_BUFFER_FULL 0x11
#define ERR_BUFFER_OVERFLOW 0x12
#define ERR_PIN_INVALID 0x13
#define ERR_CHANNEL_IN_USE 0x14
#define ERR_MSG_PROTOCOL_ID 0x15

/* Ioctl ids */
#define GET_CONFIG 0x01
#define SET_CONFIG 0x02
#define READ_VBATT 0x03
#define FIVE_BAUD_INIT 0x04
#define FAST_INIT 0x05
#define SET_PIN_USE 0x06
#define CLEAR_TX_BUFFER 0x07
#define CLEAR_RX_BUFFER 0x08
#define CLEAR_PERIODIC_MSGS 0x09
#define CLEAR_MSG_FILTERS 0x0A
#define CLEAR_FUNCT_MSG_LOOKUP_TABLE 0x0B
#define ADD_TO_FUNCT_MSG_LOOKUP_TABLE 0x0C
#define DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE 0x0D
#define READ_PROG_VOLTAGE 0x0E

/* Configuration parameter ids */
#define DATA_RATE 0x01
#define LOOPBACK 0x03
#define NODE_ADDRESS 0x04
#define NETWORK_LINE 0x05
#define P1_MIN 0x06
#define P1_MAX 0x07
#define P2_MIN 0x08
#define P2_MAX 0x09
#define P3_MIN 0x0A
#define P3_MAX 0x0B
#define P4_MIN 0x0C
#define P4_MAX 0x0D
#define W1 0x0E
#define W2 0x0F
#define W3 0x10
#define W4 0x11
#define W5 0x12
#define TIDLE 0x13
#define TINIL 0x14
#define TWUP 0x15
#define PARITY 0x16
#define BIT_SAMPLE_POINT 0x17
#define SYNC_JUMP_WIDTH 0x18
#define W0 0x19
#define T1_MAX 0x1A
#define T2_MAX 0x1B
#define T4_MAX 0x1C
#define T5_MAX 0x1D
#define ISO15765_BS 0x1E
#define ISO15765_STMIN 0x1F

/* Filter types */
#define PASS_FILTER 0x01
#define BLOCK_FILTER 0x02
#define FLOW_CONTROL_FILTER 0x03

/* RxStatus bits */
#define TX_MSG_TYPE 0x00000001
#define START_OF_MESSAGE 0x00000002
#define RX_BREAK 0x00000004
#define ISO15765_PADDING_ERROR 0x00000010
#define ISO15765_ADDR_TYPE 0x00000080
#define CAN_29BIT_ID 0x00000100

/* TxFlags and connect flags */
#define ISO15765_FRAME_PAD 0x00000040
#define WAIT_P3_MIN_ONLY 0x00000200
#define ISO9141_NO_CHECKSUM 0x00000200
#define CAN_ID_BOTH 0x00000800
#define ISO9141_K_LINE_ONLY 0x00001000
#define SCI_MODE 0x00400000
#define SCI_TX_VOLTAGE 0x00800000

#define PASSTHRU_MSG_DATA_SIZE 4128

typedef struct {
    unsigned long ProtocolID;
    unsigned long RxStatus;
    unsigned long TxFlags;
    unsigned long Timestamp;
    unsigned long DataSize;
    unsigned long ExtraDataIndex;
    unsigned char Data[PASSTHRU_MSG_DATA_SIZE];
} PASSTHRU_MSG;

typedef struct {
    unsigned long Parameter;
    unsigned long Value;
} SCONFIG;

typedef struct {
    unsigned long NumOfParams;
    SCONFIG* ConfigPtr;
} SCONFIG_LIST;

typedef struct {
    unsigned long NumOfBytes;
    unsigned char* BytePtr;
} SBYTE_ARRAY;

/* The twelve functions, as the library exports them by name. */
typedef long (*PTCONNECT)(unsigned long ProtocolID, unsigned long Flags, unsigned long* pChannelID);
typedef long (*PTDISCONNECT)(unsigned long ChannelID);
typedef long (*PTREADMSGS)(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                           unsigned long Timeout);
typedef long (*PTWRITEMSGS)(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                            unsigned long Timeout);
typedef long (*PTSTARTPERIODICMSG)(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pMsgID,
                                   unsigned long TimeInterval);
typedef long (*PTSTOPPERIODICMSG)(unsigned long ChannelID, unsigned long MsgID);
typedef long (*PTSTARTMSGFILTER)(unsigned long ChannelID, unsigned long FilterType, PASSTHRU_MSG* pMaskMsg,
                                 PASSTHRU_MSG* pPatternMsg, PASSTHRU_MSG* pFlowControlMsg,
                                 unsigned long* pFilterID);
typedef long (*PTSTOPMSGFILTER)(unsigned long ChannelID, unsigned long FilterID);
typedef long (*PTSETPROGRAMMINGVOLTAGE)(unsigned long PinNumber, unsigned long Voltage);
typedef long (*PTREADVERSION)(char* pFirmwareVersion, char* pDllVersion, char* pApiVersion);
typedef long (*PTGETLASTERROR)(char* pErrorDescription);
typedef long (*PTIOCTL)(unsigned long ChannelID, unsigned long IoctlID, void* pInput, void* pOutput);

#ifdef J2534_DECLARE_FUNCTIONS
long PassThruConnect(unsigned long ProtocolID, unsigned long Flags, unsigned long* pChannelID);
long PassThruDisconnect(unsigned long ChannelID);
long PassThruReadMsgs(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                      unsigned long Timeout);
long PassThruWriteMsgs(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                       unsigned long Timeout);
long PassThruStartPeriodicMsg(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pMsgID,
                              unsigned long TimeInterval);
long PassThruStopPeriodicMsg(unsigned long ChannelID, unsigned long MsgID);
long PassThruStartMsgFilter(unsigned long ChannelID, unsigned long FilterType, PASSTHRU_MSG* pMaskMsg,
                            PASSTHRU_MSG* pPatternMsg, PASSTHRU_MSG* pFlowControlMsg,
                            unsigned long* pFilterID);
long PassThruStopMsgFilter(unsigned long ChannelID, unsigned long FilterID);
long PassThruSetProgrammingVoltage(unsigned long PinNumber, unsigned long Voltage);
long PassThruReadVersion(char* pFirmwareVersion, char* pDllVersion, char* pApiVersion);
long PassThruGetLastError(char* pErrorDescription);
long PassThruIoctl(unsigned long ChannelID, unsigned long IoctlID, void* pInput, void* pOutput);
#endif

#ifdef __cplusplus
}
#endif

#endif /* QUENTA_PLATFORM_J2534_H */
