// What the data-list screen needs from the screen manager's session: the
// function record, the current system's items and DTC definitions, the
// addresses requests are built with, and the session's identity.
#ifndef QUENTA_CORE_SESSION_DATA_LIST_SOURCE_H
#define QUENTA_CORE_SESSION_DATA_LIST_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/comm/request_builder.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/sample_buffer.h"
#include "dbmodule/db_records.h"

class CFuncWnd;

class IDataListSource {
public:
    virtual ~IDataListSource() = default;
    // The data-list record of a form id; nullptr when the database has none.
    virtual const DB_FUNC_DATALIST* GetDataListFunc(std::uint32_t formId) = 0;
    // The manager's arrays; they outlive every screen that uses them.
    virtual std::vector<CCtrlDataListItem>* GetDataListItems() = 0;
    virtual std::vector<CCtrlDtcRecord>* GetDtcRecords() = 0;
    virtual REQUEST_SESSION GetRequestSession() = 0;
    virtual CSampleHeader GetSessionHeader() = 0;
    // The file a review screen is being created from; empty for a live screen.
    virtual std::string GetReviewPath() = 0;
    // Asks for a file and writes the screen's recording; false when nothing was saved.
    virtual bool SaveDataFile(CFuncWnd* form) = 0;
};

#endif
