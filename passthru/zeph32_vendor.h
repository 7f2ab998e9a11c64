/* Zeph32's own additions to the J2534 interface: extended error codes, vendor ioctl ids and the
 * records of the box-command ioctls. Usable from C and C++. */
#ifndef QUENTA_PASSTHRU_ZEPH32_VENDOR_H
#define QUENTA_PASSTHRU_ZEPH32_VENDOR_H

/* Extended codes: ERR_FAILED (7) in the low word, 0x8000 + n in the high word. The library returns
 * them whole only after IOCTL_EXTENDED_ERRORS switched them on, else their low word. */
#define ERR_ORG_MEMORY_ALLOC_FAILED 0x80000007u
#define ERR_ORG_RESOUCE_NOT_FOUND 0x80010007u
#define ERR_ORG_ERROR_EVENT_OCCURED 0x80020007u
#define ERR_ORG_TXMSGBUFFER_EMPTY 0x80030007u
#define ERR_ORG_THREAD_CREATE_FAILED 0x80040007u
#define ERR_ORG_THREAD_START_FAILED 0x80050007u
#define ERR_ORG_THREAD_TERM_FAILED 0x80060007u
#define ERR_ORG_EVENT_CREATE_FAILED 0x80070007u
#define ERR_ORG_PORT_OPEN_FAILED 0x80080007u
#define ERR_ORG_PORT_WRITE_FAILED 0x80090007u
#define ERR_ORG_PORT_READ_FAILED 0x800A0007u
#define ERR_ORG_LINK_ERROR 0x800B0007u
#define ERR_ORG_ECU_INIT_FAILED 0x800C0007u
#define ERR_ORG_ECU_COMM_FAILED 0x800D0007u /* 0x800D0007 to 0x80120007 */
#define ERR_ORG_DEVICE_NOT_FOUND 0x80130007u

/* Vendor ioctl ids */
#define IOCTL_EXTENDED_ERRORS 0x10000u   /* SBYTE_ARRAY: first byte non-zero = whole codes */
#define IOCTL_SET_RXSTATUS_MASK 0x10001u /* SBYTE_ARRAY: 4 bytes, big-endian mask */
#define IOCTL_SET_PORT_SEARCH 0x10002u   /* SBYTE_ARRAY: 4 bytes, little-endian count */
#define IOCTL_BOX_COMMAND_3D 0x10010u
#define IOCTL_OPEN_BOX_SESSION 0x20020u /* output: u32 0, u32 channel id */
#define IOCTL_BOX_COMMAND_21 0x20021u
#define IOCTL_BOX_COMMAND_22 0x20022u
#define IOCTL_BOX_COMMAND_23 0x20023u
#define IOCTL_BOX_COMMAND_24 0x20024u
#define IOCTL_BOX_COMMAND_25 0x20025u
#define IOCTL_CLOSE_BOX_SESSION 0x2002Fu /* input: u32; output: u32 set to 0 */
#define IOCTL_BOX_COMMAND_30 0x20030u
#define IOCTL_BOX_COMMAND_31 0x20031u
#define IOCTL_BOX_COMMAND_32 0x20032u

/* RxStatus bits set by the box; passed to the caller only when the receive-status mask has them. */
#define ZEPH32_RX_BOX_INDICATION_1 0x01000000u
#define ZEPH32_RX_BOX_INDICATION_2 0x02000000u
#define ZEPH32_DEFAULT_RXSTATUS_MASK 0x00FFFFFFu

/* Box-command ioctl records. Fields are 32-bit unsigned (16-bit where noted), in the machine's
 * (little-endian) order, packed without gaps; variable bytes follow the fixed fields directly.
 *   0x20021 in: a@0 b@4 c@8                      out: u32@0
 *   0x20022 in: a@0 b@4 n(u8)@8 bytes@9          out: u32@0
 *   0x20023 in: a@0 b(u16)@4                     out: u32@0 u16@4
 *   0x20024 in: a@0 b@4                          out: u32@0 u16@4
 *   0x20025 in: a@0 b@4 n(u8)@8                  out: u32@0 bytes@4 (n bytes)
 *   0x10010 in: a@0 b@4 n(u8)@8                  out: u32@0 bytes@4 (n bytes)
 *   0x2002F in: a@0                              out: u32@0 (set to 0)
 *   0x20030 in: a@0                              out: u32@0
 *   0x20031 in: a@0                              out: u32@0
 *   0x20032 in: a@0 (low byte sent) b@4 n@8 bytes@12 (n at most ZEPH32_BOX32_MAX_SEND)
 *           out: u32@0 (one byte) u32@4 count@8 bytes@12 (room for ZEPH32_BOX32_MAX_REPLY bytes) */
#define ZEPH32_BOX32_MAX_SEND 507u
#define ZEPH32_BOX32_MAX_REPLY 506u

/* The device set-up page, drawn by the host: a port list and a baud-rate list read from and saved to
 * the library's user settings. Texts are UTF-8. */
#define ZEPH32_SETUP_MAX_PORTS 6
#define ZEPH32_SETUP_MAX_BAUDS 4
#define ZEPH32_SETUP_TEXT 80
#define ZEPH32_SETUP_PORT_NAME 260
/* PortIndex of the entry that holds a stored device path (a pseudo-terminal, a USB serial adapter). */
#define ZEPH32_SETUP_PATH_ENTRY 5
/* Commands the host sends (ids and notification as the page's controls have them). */
#define ZEPH32_SETUP_IDOK 1
#define ZEPH32_SETUP_IDCANCEL 2
#define ZEPH32_SETUP_IDC_COMPORT 1000
#define ZEPH32_SETUP_IDC_BAUDRATE 1001
#define ZEPH32_SETUP_CBN_SELENDOK 9

typedef struct {
    unsigned long PortCount; /* entries of the port list */
    /* "USB", "COM1" .. "COM4" in table order, then the stored port when it is none of them */
    char PortNames[ZEPH32_SETUP_MAX_PORTS][ZEPH32_SETUP_PORT_NAME];
    unsigned long
        PortIndex[ZEPH32_SETUP_MAX_PORTS]; /* port-table row; 0 is "USB"; or ZEPH32_SETUP_PATH_ENTRY */
    unsigned long BaudCount;
    char BaudTexts[ZEPH32_SETUP_MAX_BAUDS][16]; /* "9600 bps" .. */
    unsigned long BaudRates[ZEPH32_SETUP_MAX_BAUDS];
    long SelectedPort; /* list entry of the stored port, or -1 */
    long SelectedBaud; /* list entry of the stored rate, or -1 */
    int BaudEnabled;   /* the baud list is enabled unless the port is "USB" */
} ZEPH32_SETUP_PAGE;

#ifdef __cplusplus
extern "C" {
#endif
/* Fills the page from the settings (defaults written when the key is new); 0, or 4 for a null page.
 * The stored port is always an entry: a name outside the port table is added as its own entry. */
typedef long (*PTSETUPFILL)(ZEPH32_SETUP_PAGE* page);
/* Saves the entries SelectedPort and SelectedBaud of a filled page: the port and the baud rate.
 * 0 when written; ERR_FAILED (7), with nothing written, when either list has no selection or an
 * entry is outside its list, and when the settings cannot be written; 4 for a null page. */
typedef long (*PTSETUPSAVE)(const ZEPH32_SETUP_PAGE* page);
/* A command of the page, as its dialog procedure takes WM_COMMAND: ZEPH32_SETUP_IDOK saves (the
 * result of PTSETUPSAVE); ZEPH32_SETUP_IDCANCEL does nothing; ZEPH32_SETUP_IDC_COMPORT with
 * ZEPH32_SETUP_CBN_SELENDOK, after the host changed SelectedPort, sets BaudEnabled (off for "USB").
 * Anything else is ignored. 0, or as above; 4 for a null page. */
typedef long (*PTSETUPCOMMAND)(ZEPH32_SETUP_PAGE* page, unsigned long id, unsigned long code);
/* The two label texts of the page for a language ("DEU", "ENU", "ESP", "FRA", "ITA", "JPN"), each
 * into ZEPH32_SETUP_TEXT bytes; 0, 1 for an unknown language, 4 for a null argument. */
typedef long (*PTSETUPLABELS)(const char* language, char* portLabel, char* baudLabel);
#ifdef __cplusplus
}
#endif

#endif /* QUENTA_PASSTHRU_ZEPH32_VENDOR_H */
