/*
 * Registers two form-id ranges for the data-list screen as a side effect of initialising two
 * constants.
 */
#include "screens/datalist/data_list_forms.h"

#include "core/session/form_id.h"

namespace {

const bool kLiveRange =
    RegisterFormRange({0x20000, 0x2FFFF, FormSource::kAny, kDataListScreen, kTypeDataList, true});
const bool kArchiveRange =
    RegisterFormRange({0x60000, 0x6FFFF, FormSource::kArchive, kDataListScreen, kTypeDataList, true});

}  // namespace
