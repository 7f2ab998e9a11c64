// Fuzz target of the vehicle descriptions (.veh) and vehicle files. The
// first byte picks which of the two the rest is. A refusal names the file;
// a description that is read has ids of the kinds its tables hold.
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/vehdesc/vehicle_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CInput in(data, size);
    const bool vehicleFile = in.Bool();
    const std::string text = in.RestText();
    std::string error;
    if (vehicleFile) {
        vehdesc::Vehicle vehicle;
        const bool ok = vehdesc::ParseVehicleText(text, "fuzz.vehicle", &vehicle, &error);
        fuzz::Require(ok == error.empty(), "a vehicle file is read or refused with a message");
        if (!ok) fuzz::Require(error.find("fuzz.vehicle") != std::string::npos, "a refusal names the file");
        return 0;
    }
    vehdesc::VehicleDescription description;
    const bool ok = vehdesc::ParseDescriptionText(text, "fuzz.veh", &description, &error);
    fuzz::Require(ok == error.empty(), "a description is read or refused with a message");
    if (!ok) {
        fuzz::Require(error.find("fuzz.veh") != std::string::npos, "a refusal names the file");
        return 0;
    }
    fuzz::Require(description.HighestServedType() < 32, "served types are table types");
    for (const auto& item : description.dataItems)
        fuzz::Require((item.id & 0xF0000000u) == 0, "ids keep bits 28-31 clear");
    return 0;
}
