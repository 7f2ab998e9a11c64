// Vehicle descriptions: the readable text from which the KRMX database modules
// are generated (tools/krmxgen) and from which the ECU simulator builds the ECUs
// that answer on the simulated K-line (tools/ecusim). One file per module,
// data/vehicles/KRMXnnnn.veh, plus one vehicle file (data/vehicles/demo.vehicle)
// naming which module and which variant answers at each address.
//
// ---------------------------------------------------------------------------
// Format of a module description (.veh)
// ---------------------------------------------------------------------------
// Line oriented, ASCII. '#' starts a comment that runs to the end of the line.
// Blank lines are ignored. A line that starts at column 0 begins a record; a
// line that starts with blanks or tabs is a sub-entry of the record above it
// (menu items, frames and moments, states, simulator records and values).
// A line is a keyword followed by fields `name=value` or bare flag words,
// separated by blanks. No field may appear twice. Every record field that the
// tables hold but the line leaves out is 0 (or null for a key).
//
// Values:
//   number   decimal or 0x hexadecimal; signed fields take a leading '-'
//   real     a decimal floating-point number (C locale): scale=0.25 offset=-40
//   key      a dictionary key: letters, digits and '_' (IDL_DATA_ENGINE_SPEED)
//   opt      option bit "index:mask", e.g. opt=0xE4:0x80 (omitted = 0:0, always)
//   list     numbers separated by commas, no blanks: tests=0x60001,0x60002
//   dtc      a DTC code "P0105" / "C1625" / "B...." / "U...." or a number
//   request  name[:b0,b1,...] with up to 32 parameter bytes; name is one of
//            readdtc (0x40C000), cleardtc (0x40A000), readlid (0x410800),
//            control (0x452800), ident (0x40D000) or a number (the code).
//            e.g. req=readlid:0x01   req=readdtc:0x00,0x40,0x00
//
// First record, exactly once:
//   module name=KRMX0000 system=engine serves=0-16
//     system: engine | transmission | abs | epi_at | eps | ev
//     serves: the table types GetDbTable answers, ranges and single types
//             separated by commas, e.g. 0-16 or 0-15,17 or 0-15,17-18
//             (records of a type that is not served are carried, not served)
//
// Table records (table type in brackets; ids must carry the kind of the type):
//   ecu id= ident= link= partno=                              [0]
//       ident: the identification key (Ident1 answer), at most 16 characters
//       partno: the part number the simulated ECU answers (Ident2), <= 16 chars
//   link id= options= first=                                  [1]
//   options id= set=IDX:VAL,IDX:VAL,...                        [2]
//   menu id= help= title=                                     [3]
//     item label= action= opt= [avail] [gap] [disabled]        (up to 32)
//   datalist id= flags= help= title= req=                      [4]
//   dtcfunc id= help= title= req= clear=                       [5]
//   clearfunc id= help= title= req=                            [6]
//   fffunc id= flags= help= title=                             [7]
//     frame number= label= req=                                (up to 32)
//     moment group= label= code=                               (up to 15)
//   test id= help= title= control= datalist=                   [8]
//   item id= flags= opt= tag= req= unitcat= at= len= name= conv= scale=
//        offset= shift= mask= format= states= unit= min= max= gmin= gmax=
//        tests=                                                [9]
//       (min, max, gmin, gmax, shift signed; tests a list of up to 32 ids)
//   states id=                                                 [10]
//     state kind= mask= value= text= level=     (kind: display | select | number)
//     end mask= text=                          (exactly one, last; value 0,
//                                               level 0, text defaults to IDL_SEV_)
//   dtc id= opt= code= text=                                   [11]
//   ffitem id= flags= opt= unitcat= at= len= name= conv= scale= offset=
//          shift= mask= format= states= unit=                  [12]
//   control id= flags= opt= req= unitcat= len= name= conv= scale= offset=
//           shift= mask= format= states= unit= pre= monitor= min= max= step=
//           bits=                                              [13]
//       (pre: list of up to 32 condition ids, kinds 0x23 / 0x24; monitor: the
//        monitored item's id when flags bit 0 or 1 is set, else the starting value)
//   datacond id= flags= opt= req= msg= at= len= mask= lower= upper=   [14]
//   dtccond id= flags= opt= req= msg= codemask= code= statusmask= status=
//                                                              [15]
//   partno pattern= model=                                     [16]
//       ('?' in the pattern = any character: mask 0x00 there, 0xFF elsewhere
//        including the NUL padding)
//   order selector= menu= slot= position=                      [17]
//   desc control= text=                                        [18]
//
// Records of one type keep their order in the file, which is table order.
//
// Simulator blocks (not part of the module; read by the ECU simulator):
//   sim variants=all|ID,ID,... address= tester= keybytes=KB1,KB2
//       ident1=0x9A ident2=0x91 p2=MS
//     The block applies to the listed ecu ids (DB_ECU ids); a block listing a
//     variant wins over a block with variants=all. address is the ECU's
//     KWP2000 address, tester the tester address it answers (0xF1), keybytes
//     the two key bytes of the fast-initialisation answer (C1 KB1 KB2),
//     ident1/ident2 the readEcuIdentification options whose answers are the
//     variant's ident (padded with NUL to 16 bytes) and partno; p2 the answer
//     delay in ms (default 25).
//     record lid= size= fill=
//       The answer to readDataByLocalIdentifier lid: 61 lid, then size data
//       bytes, initially fill, with the values written over them. Freeze
//       frames are records like any other (lids 0x40.. and 0x50..), whose
//       data bytes 0-2 hold the frame's DTC code and status.
//       value at= len= mask= shift= wave= min= max= period= step=
//         at/len: byte offset in the data (after 61 lid) and length 1-4,
//         big-endian. mask/shift: only the bits of mask are written, the
//         value shifted left by shift (mask 0 = the whole field).
//         wave: const (always min) | ramp (min to max over period, again) |
//         sine (between min and max, period) | square (min for the first
//         half of period, max for the second) | triangle | steps (min,
//         min+step, ... max, one step per period) | profile (straight lines
//         between the points=MS:VALUE,MS:VALUE,... given in time order, MS
//         from the start of the period; before the first point its value,
//         after the last one its value until the period ends; two points at
//         one time make a jump) | dtccount (the number of DTCs the ECU stores
//         now) | dtc (the stored DTC number min, from 0, as code << 8 |
//         status; 0 when there is none). min/max may be negative:
//         they are written in two's complement of len bytes. period in ms
//         (default 1000), step default 1.
//     dtcs list=CODE:STATUS,CODE:STATUS,... perframe=N
//       The stored DTCs, in answer order, e.g. list=P0105:0x60,P0300:0x20.
//       perframe: how many DTCs one frame of a readDiagnosticTroubleCodesByStatus
//       answer carries (1-84, default 4); more DTCs than that are answered in
//       further 0x58 frames. clearDiagnosticInformation removes the stored DTCs
//       of its group and blanks the freeze frames (records of the fffunc
//       frames and moments) whose DTC it removed.
//     ctrl number= busy= release=B1,B2,B3,B4
//       A control number the control service (0xA5) accepts; busy = how many
//       times it first answers negative 0x23 routineNotComplete (default 0);
//       release = the value bytes that hand the actuator back (default 0s).
//     obd canid= [mil] monitors=B,C,D vin= calid=ID,ID,... cvn=N,N,...
//       The ECU answers the OBD-II services (SAE J1979) on the K-line and on
//       CAN. canid: its ISO 15765-4 response id 0x7E8-0x7EF (default 0x7E8 for
//       the engine, 0x7E9 for the transmission; the request id is 8 less).
//       mil: the MIL is on. monitors: bytes B-D of PID 0x01 (default
//       0x07,0x65,0x00; byte A is the MIL and the stored DTC count). vin: 17
//       characters (digits and capitals without I, O, Q); calid: calibration
//       ids of up to 16 characters; cvn: one 32-bit number per calid.
//     obdpid pid= size= fill=
//       A mode 0x01 PID the ECU supports: size data bytes (the J1979 length
//       of a PID this reader knows; size= then only confirms it), initially
//       fill, with the 'value' lines below it written over them (at= counts
//       from the first data byte). The bitmaps 0x00, 0x20, ... and PID 0x01
//       are computed and cannot be given.
//     obdcodes stored=CODE,... pending=CODE,... permanent=CODE,...
//       The J1979 DTCs of services 0x03, 0x07 and 0x0A (e.g. P0301); a clear
//       (0x04) removes stored and pending codes and the freeze frame.
//     obdfreeze dtc=CODE at=MS pids=PID,PID,...
//       Freeze frame 0, stored by dtc: the listed obdpid PIDs as they were at
//       simulation time MS.
//
// ---------------------------------------------------------------------------
// Format of a vehicle file (.vehicle)
// ---------------------------------------------------------------------------
//   vehicle name=DEMO
//   ecu system=engine module=KRMX0000 variant=0x310001
//   ... one ecu line per answering system; a system without a line does not
//   answer. The module's description is <folder of the vehicle file>/<module>.veh.
//   ecu ... sim=FILE (test vehicles): FILE, beside the vehicle file, is a
//   description (a module line and one sim block) whose sim block is laid over
//   the module's: its sim line replaces the module's (address, keys, p2, ...);
//   a record replaces the values at the same offsets of the module's record of
//   that lid (and may add values or records); a dtcs line replaces the stored
//   DTCs; a ctrl replaces the module's ctrl of that number; obd, obdcodes and
//   obdfreeze lines replace the module's, an obdpid the module's PID. Everything
//   else (identification, freeze-frame function) stays the module's.
//   vehicle ... obdkeys=KB1,KB2: the key bytes a five-baud initialisation of
//   the OBD-II functional address 0x33 answers after 0x55 (default 0x08,0x08,
//   ISO 9141-2; ISO 14230-4 uses e.g. 0xE9,0x8F).
//
// Errors: every parse function returns false and sets `error` to
// "<file>:<line>: <message>"; it never throws and never crashes on bad input.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vehdesc {

struct Request {
    uint32_t code = 0;
    std::array<uint8_t, 32> params{};
    uint32_t paramCount = 0;  // how many bytes the text gave
};

struct OptionBit {
    uint8_t index = 0;
    uint8_t mask = 0;
};

struct Ecu {
    int line = 0;
    uint32_t id = 0;
    std::string ident;  // Ident1 / DB_ECU key, 1-16 characters
    uint32_t linkId = 0;
    std::string partNumber;  // Ident2 answered by the simulated ECU
};

struct EcuLink {
    int line = 0;
    uint32_t id = 0;
    uint32_t optionBytesId = 0;
    uint32_t firstFormId = 0;
};

struct OptionBytes {
    int line = 0;
    uint32_t id = 0;
    std::array<uint8_t, 256> bytes{};
};

struct MenuItem {
    int line = 0;
    uint32_t availFlags = 0;
    uint32_t displayFlags = 0;
    std::string label;
    OptionBit opt;
    uint32_t action = 0;
};

struct Menu {
    int line = 0;
    uint32_t id = 0;
    uint32_t help = 0;
    std::string title;
    std::vector<MenuItem> items;  // at most 32
};

struct DataListFunc {
    int line = 0;
    uint32_t id = 0;
    uint32_t flags = 0;
    uint32_t help = 0;
    std::string title;
    Request dtcRequest;
};

struct DtcFunc {
    int line = 0;
    uint32_t id = 0;
    uint32_t help = 0;
    std::string title;
    Request request;
    uint32_t clearId = 0;
};

struct ClearDtcFunc {
    int line = 0;
    uint32_t id = 0;
    uint32_t help = 0;
    std::string title;
    Request request;
};

struct FfFrame {
    int line = 0;
    uint32_t number = 0;
    std::string label;
    Request request;
};

struct FfMoment {
    int line = 0;
    uint32_t group = 0;
    std::string label;
    uint32_t code = 0;
};

struct FreezeFrameFunc {
    int line = 0;
    uint32_t id = 0;
    uint32_t flags = 0;
    uint32_t help = 0;
    std::string title;
    std::vector<FfFrame> frames;    // at most 32
    std::vector<FfMoment> moments;  // at most 15
};

struct ActiveTest {
    int line = 0;
    uint32_t id = 0;
    uint32_t help = 0;
    std::string title;
    uint32_t controlId = 0;
    uint32_t dataListId = 0;
};

// The value conversion that data items, freeze-frame items and controls share.
struct ValueConversion {
    uint32_t unitCategory = 0;
    std::string name;
    uint32_t convKind = 0;
    double scale = 0;
    double offset = 0;
    int32_t bitShift = 0;
    uint32_t bitMask = 0;
    std::string format;
    uint32_t stateListId = 0;
    std::string unit;
};

struct DataItem : ValueConversion {
    int line = 0;
    uint32_t id = 0;
    uint32_t flags = 0;
    OptionBit opt;
    uint32_t graphTag = 0;
    Request request;
    uint32_t byteOffset = 0;
    uint32_t length = 0;
    int32_t rawMin = 0;
    int32_t rawMax = 0;
    int32_t graphMin = 0;
    int32_t graphMax = 0;
    std::vector<uint32_t> activeTestIds;  // at most 32
};

struct StateText {
    int line = 0;
    uint32_t listId = 0;
    uint32_t kind = 0;  // 1 display, 2 selectable, 0x40000000 end
    uint32_t mask = 0;
    uint32_t value = 0;
    std::string text;
    int32_t level = 0;
};

struct Dtc {
    int line = 0;
    uint32_t id = 0;
    OptionBit opt;
    uint16_t code = 0;
    std::string text;
};

struct FfItem : ValueConversion {
    int line = 0;
    uint32_t id = 0;
    uint32_t flags = 0;
    OptionBit opt;
    uint32_t byteOffset = 0;
    uint32_t length = 0;
};

struct Control : ValueConversion {
    int line = 0;
    uint32_t id = 0;
    uint32_t flags = 0;
    OptionBit opt;
    Request request;
    uint32_t valueLength = 0;
    std::vector<uint32_t> preconditionIds;  // at most 32
    uint32_t monitoredItemId = 0;
    uint32_t valueMin = 0;
    uint32_t valueMax = 0;
    uint32_t step = 0;
    uint32_t valueBits = 0;
};

// The fields a data condition and a DTC condition both start with.
struct ConditionHead {
    int line = 0;
    uint32_t id = 0;
    uint32_t flags = 0;
    OptionBit opt;
    Request request;
    std::string message;
};

struct DataCondition : ConditionHead {
    uint32_t byteOffset = 0;
    uint32_t length = 0;
    uint32_t mask = 0;
    uint32_t lower = 0;
    uint32_t upper = 0;
};

struct DtcCondition : ConditionHead {
    uint16_t codeMask = 0;
    uint16_t codeValue = 0;
    uint8_t statusMask = 0;
    uint8_t statusValue = 0;
};

struct PartNoPattern {
    int line = 0;
    std::array<uint8_t, 16> mask{};
    std::array<char, 16> pattern{};
    std::string modelName;
};

struct MenuOrder {
    int line = 0;
    uint32_t selector = 0;
    uint32_t menuId = 0;
    uint32_t slot = 0;
    uint32_t position = 0;
};

struct ControlDesc {
    int line = 0;
    uint32_t controlId = 0;
    std::string text;
};

enum class Wave { kConst, kRamp, kSine, kSquare, kTriangle, kSteps, kProfile, kDtcCount, kDtc };

struct SimPoint {
    uint32_t atMs = 0;
    int64_t value = 0;
};

struct SimValue {
    int line = 0;
    uint32_t offset = 0;
    uint32_t length = 1;
    uint32_t mask = 0;
    uint32_t shift = 0;
    Wave wave = Wave::kConst;
    int64_t min = 0;
    int64_t max = 0;
    uint32_t periodMs = 1000;
    uint32_t step = 1;
    std::vector<SimPoint> points;  // wave=profile
};

struct SimRecord {
    int line = 0;
    uint8_t localId = 0;
    uint32_t size = 0;
    uint8_t fill = 0;
    std::vector<SimValue> values;
};

struct SimDtc {
    uint16_t code = 0;
    uint8_t status = 0;
};

struct SimControl {
    int line = 0;
    uint8_t number = 0;
    uint32_t busyCount = 0;
    std::array<uint8_t, 4> release{};
};

// The OBD-II (SAE J1979) side of a simulated ECU; each part's line is 0 when the block has
// no such line (a test vehicle's overlay then keeps the module's part).
struct SimObdHead {
    int line = 0;
    uint16_t canId = 0;
    bool mil = false;
    std::array<uint8_t, 3> monitors{0x07, 0x65, 0x00};
    std::string vin;
    std::vector<std::string> calIds;
    std::vector<uint32_t> cvns;
};

struct SimObdCodes {
    int line = 0;
    std::vector<uint16_t> stored;
    std::vector<uint16_t> pending;
    std::vector<uint16_t> permanent;
};

struct SimObdFreeze {
    int line = 0;
    uint16_t dtc = 0;
    uint32_t atMs = 0;
    std::vector<uint8_t> pids;
};

struct SimObd {
    SimObdHead head;
    std::vector<SimRecord> pids;  // localId holds the PID
    SimObdCodes codes;
    SimObdFreeze freeze;
};

struct SimBlock {
    int line = 0;
    bool allVariants = false;
    std::vector<uint32_t> variants;  // DB_ECU ids when not all
    uint8_t address = 0;
    uint8_t tester = 0xF1;
    uint8_t keyByte1 = 0;
    uint8_t keyByte2 = 0;
    uint8_t ident1Option = 0x9A;
    uint8_t ident2Option = 0x91;
    uint32_t p2Ms = 25;
    std::vector<SimRecord> records;
    std::vector<SimDtc> dtcs;
    uint32_t dtcsPerFrame = 4;
    std::vector<SimControl> controls;
    SimObd obd;
};

// The most DTC records one answer frame can carry (0x58, count, 3 bytes each, within 255 data bytes).
inline constexpr uint32_t kMaxDtcsPerFrame = 84;

// kObd: the generic OBD-II system, reached at the functional address.
enum class System { kEngine, kTransmission, kAbs, kEpiAt, kEps, kEv, kObd };

struct VehicleDescription {
    std::string path;    // as given to the parser, for messages
    std::string module;  // "KRMX0000"
    System system = System::kEngine;
    uint32_t servedTypes = 0;  // bit t = GetDbTable serves type t (t < 32)

    std::vector<Ecu> ecus;
    std::vector<EcuLink> links;
    std::vector<OptionBytes> optionBytes;
    std::vector<Menu> menus;
    std::vector<DataListFunc> dataListFuncs;
    std::vector<DtcFunc> dtcFuncs;
    std::vector<ClearDtcFunc> clearDtcFuncs;
    std::vector<FreezeFrameFunc> freezeFrameFuncs;
    std::vector<ActiveTest> activeTests;
    std::vector<DataItem> dataItems;
    std::vector<StateText> stateTexts;
    std::vector<Dtc> dtcs;
    std::vector<FfItem> ffItems;
    std::vector<Control> controls;
    std::vector<DataCondition> dataConditions;
    std::vector<DtcCondition> dtcConditions;
    std::vector<PartNoPattern> partNoPatterns;
    std::vector<MenuOrder> menuOrders;
    std::vector<ControlDesc> controlDescs;

    std::vector<SimBlock> sims;

    bool Serves(uint32_t type) const { return type < 32 && (servedTypes >> type & 1u) != 0; }
    // The highest served type, or -1 when none is served.
    int HighestServedType() const;
    // Number of records of a table type in the data (served or not).
    uint32_t RecordCount(uint32_t type) const;
    // The variant's DB_ECU record, or nullptr.
    const Ecu* FindEcu(uint32_t ecuId) const;
    // The simulator block of a variant (one listing it, else an "all" block), or nullptr.
    const SimBlock* FindSim(uint32_t ecuId) const;
};

struct VehicleEcu {
    int line = 0;
    System system = System::kEngine;
    std::string module;
    uint32_t variant = 0;  // DB_ECU id
    std::string simFile;   // empty: the module's sim block as it is
};

struct Vehicle {
    std::string path;
    std::string name;
    uint8_t obdKeyByte1 = 0x08;
    uint8_t obdKeyByte2 = 0x08;
    std::vector<VehicleEcu> ecus;  // at most one per system
};

// KWP2000 address of a system: engine 0x12, transmission 0x19, ABS 0x29,
// EPI_AT 0x01, EPS 0x31, EV 0x13.
uint8_t SystemAddress(System system);
// "engine", "transmission", "abs", "epi_at", "eps", "ev".
const char* SystemName(System system);
// A number as messages write it: "0x1F".
std::string Hex(uint32_t v);

// Parses a description from text; `name` is used in messages.
bool ParseDescriptionText(std::string_view text, const std::string& name, VehicleDescription* out,
                          std::string* error);
// Reads and parses a description file.
bool ParseDescriptionFile(const std::string& path, VehicleDescription* out, std::string* error);

// A mode 0x01 PID's data length in SAE J1979, or 0 for one this table does not know.
uint32_t ObdPidLength(uint8_t pid);

bool ParseVehicleText(std::string_view text, const std::string& name, Vehicle* out, std::string* error);
bool ParseVehicleFile(const std::string& path, Vehicle* out, std::string* error);

}  // namespace vehdesc
