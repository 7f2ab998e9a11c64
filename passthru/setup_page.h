// The device set-up page's contents: lists and current values from the settings, and saving them.
#ifndef QUENTA_PASSTHRU_SETUP_PAGE_H
#define QUENTA_PASSTHRU_SETUP_PAGE_H

#include "passthru/zeph32_vendor.h"

namespace zeph {

long FillSetupPage(ZEPH32_SETUP_PAGE* page);
long SaveSetupPage(const ZEPH32_SETUP_PAGE* page);
long SetupPageCommand(ZEPH32_SETUP_PAGE* page, unsigned long id, unsigned long code);
long SetupPageLabels(const char* language, char* portLabel, char* baudLabel);

}  // namespace zeph

#endif  // QUENTA_PASSTHRU_SETUP_PAGE_H
