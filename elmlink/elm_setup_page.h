// The ELM327 library's set-up page: the port list (the stored port and the serial devices an adapter
// appears as), the serial rates and the adapter test.
#ifndef QUENTA_ELMLINK_ELM_SETUP_PAGE_H
#define QUENTA_ELMLINK_ELM_SETUP_PAGE_H

#include <string>
#include <vector>

#include "elmlink/elmlink_vendor.h"

namespace elm {

// Serial devices an adapter shows up as (/dev/ttyUSB*, /dev/ttyACM*, /dev/rfcomm*), sorted.
std::vector<std::string> AdapterDevices();

long FillSetupPage(ZEPH32_SETUP_PAGE* page);
long SaveSetupPage(const ZEPH32_SETUP_PAGE* page);
long SetupPageCommand(ZEPH32_SETUP_PAGE* page, unsigned long id, unsigned long code);
long SetupPageLabels(const char* language, char* portLabel, char* baudLabel);
long TestSetupPage(const ZEPH32_SETUP_PAGE* page, char* text, unsigned long size);

}  // namespace elm

#endif  // QUENTA_ELMLINK_ELM_SETUP_PAGE_H
