/* What the ELM327 library adds to the set-up interface it shares with Zeph32 (the page record and
 * its fill/save/command/labels functions of passthru/zeph32_vendor.h): a test of the adapter that
 * the page's test button runs. Usable from C and C++. */
#ifndef QUENTA_ELMLINK_ELMLINK_VENDOR_H
#define QUENTA_ELMLINK_ELMLINK_VENDOR_H

#include "passthru/zeph32_vendor.h"

#ifdef __cplusplus
extern "C" {
#endif
/* Opens the port and rate selected on a filled page, resets the adapter and writes what it found
 * into text (size bytes, UTF-8, lines separated by LF): the identity (ATI, STI where present) and
 * the battery voltage (ATRV); or why it failed (no answer, no permission: the dialout group).
 * 0 when the adapter answered; ERR_DEVICE_NOT_CONNECTED or ERR_FAILED with the reason in text;
 * ERR_CHANNEL_IN_USE while a channel of the library is open; 4 for a null argument. A library
 * without this function has no test button. A library with it also takes a port the user typed (a
 * tty path, or host:port): the host puts it into the page as a ZEPH32_SETUP_PATH_ENTRY entry. */
typedef long (*PTSETUPTEST)(const ZEPH32_SETUP_PAGE* page, char* text, unsigned long size);
#ifdef __cplusplus
}
#endif

#endif /* QUENTA_ELMLINK_ELMLINK_VENDOR_H */
