#include "screens/datadump/data_dump_forms.h"

#include "core/session/form_id.h"
#include "core/session/menu_source.h"

namespace {

const bool kDataDumpRange =
    RegisterFormRange({0x90000, 0x9FFFF, FormSource::kAny, kDataDumpScreen, kTypeDataDump, false});
const bool kDataDumpAcRange =
    RegisterFormRange({0xA0000, 0xAFFFF, FormSource::kAny, kDataDumpAcScreen, kTypeDataDumpAc, false});

const bool kDataDumpEntry = RegisterMenuEntry({DB_MENU_DIAGNOSIS, "IDL_MENUITEM_DATADUMP", DB_MENU_ITEM_GAP,
                                               0x90000, AVAIL_DATA_DUMP, MenuSession::kMaker});
const bool kDataDumpAcEntry = RegisterMenuEntry(
    {DB_MENU_DIAGNOSIS, "IDL_RES_MENUITEM_UNREG", 0, 0xA0000, AVAIL_DATA_DUMP, MenuSession::kMaker});

}  // namespace
