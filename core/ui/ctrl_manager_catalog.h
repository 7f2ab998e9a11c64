// The manager's database catalogue, kept behind a pointer so that the
// manager's header needs no database header.
#ifndef QUENTA_CORE_UI_CTRL_MANAGER_CATALOG_H
#define QUENTA_CORE_UI_CTRL_MANAGER_CATALOG_H

#include <string>

#include "core/db/vehicle_db_catalog.h"
#include "core/ui/ctrl_manager.h"

struct CCtrlManager::CatalogHolder {
    explicit CatalogHolder(const std::string& folder) : Catalog(folder) {}
    CVehicleDbCatalog Catalog;
};

#endif
