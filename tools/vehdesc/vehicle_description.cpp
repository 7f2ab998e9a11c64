#include "tools/vehdesc/vehicle_description.h"

#include <cstdio>

#include "dbmodule/db_records.h"
#include "platform/atomic_file.h"
#include "tools/vehdesc/description_parser.h"
#include "tools/vehdesc/obd_description.h"

namespace vehdesc {

namespace {

constexpr uint32_t kHighestTableType = DBT_CONTROL_DESC;
constexpr size_t kMaxFileSize = 16u << 20;

bool LengthOf1To4(FieldReader& f, uint32_t length) {
    if (length < 1 || length > 4) {
        return f.Fail("field 'len': " + std::to_string(length) + " is not 1-4");
    }
    return true;
}

// points=MS:VALUE,... of a profile: times in order, within the period; at least one point.
bool ParsePoints(FieldReader& f, const std::string& text, SimValue& v) {
    if (text.empty()) {
        return f.Fail("wave=profile needs points=MS:VALUE,...");
    }
    return ForEachPart(text, [&](std::string_view part) {
        const size_t colon = part.find(':');
        int64_t at = 0;
        int64_t value = 0;
        if (colon == std::string_view::npos || !f.ParseNumber(part.substr(0, colon), 0, 0xFFFFFFFFll, &at) ||
            !f.ParseNumber(part.substr(colon + 1), -0x80000000ll, 0xFFFFFFFFll, &value)) {
            return f.Fail("field 'points': '" + std::string(part) + "' is not MS:VALUE");
        }
        if (at >= v.periodMs || (!v.points.empty() && static_cast<uint32_t>(at) < v.points.back().atMs)) {
            return f.Fail("field 'points': time " + std::to_string(at) +
                          " is out of order or past the period");
        }
        v.points.push_back({static_cast<uint32_t>(at), value});
        return true;
    });
}

char SystemDigit(System system) {
    switch (system) {
        case System::kEngine:
            return '0';
        case System::kTransmission:
            return '1';
        case System::kAbs:
            return '2';
        case System::kEpiAt:
            return '3';
        case System::kEps:
            return '4';
        case System::kEv:
            return '5';
        case System::kObd:
            return '9';
    }
    return '?';
}

bool ValidModuleName(const std::string& name) {
    if (name.size() != 8 || name.compare(0, 4, "KRMX") != 0) {
        return false;
    }
    for (size_t i = 4; i < 8; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

// "0-16" / "0-15,17" / "0-15,17-18" into a bit set of table types.
bool ParseServed(FieldReader& f, const std::string& text, uint32_t* bits) {
    *bits = 0;
    return ForEachPart(text, [&](std::string_view part) {
        const size_t dash = part.find('-');
        int64_t first = 0;
        int64_t last = 0;
        if (!f.ParseNumber(part.substr(0, dash), 0, kHighestTableType, &first) ||
            (dash != std::string_view::npos &&
             !f.ParseNumber(part.substr(dash + 1), 0, kHighestTableType, &last))) {
            return f.Fail("field 'serves': '" + std::string(part) + "' is not a table type or range of 0-18");
        }
        if (dash == std::string_view::npos) {
            last = first;
        }
        if (last < first) {
            return f.Fail("field 'serves': range '" + std::string(part) + "' runs backwards");
        }
        for (int64_t t = first; t <= last; ++t) {
            *bits |= 1u << t;
        }
        return true;
    });
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
    platform::ReadFault fault = platform::ReadFault::kNone;
    if (platform::ReadWholeFile(path, kMaxFileSize, *text, nullptr, &fault)) return true;
    switch (fault) {
        case platform::ReadFault::kTooLarge:
            *error = path + ": larger than 16 MiB";
            break;
        case platform::ReadFault::kRead:
            *error = path + ": read error";
            break;
        default:
            *error = path + ": cannot be opened";
            break;
    }
    return false;
}

// Hands a parse error to a caller that may not want it; false.
bool Report(const std::string& err, std::string* error) {
    if (error != nullptr) {
        *error = err;
    }
    return false;
}

template <typename Out>
bool ParseFile(const std::string& path, Out* out, std::string* error,
               bool (*parseText)(std::string_view, const std::string&, Out*, std::string*)) {
    std::string text;
    std::string err;
    if (!ReadWholeFile(path, &text, &err)) {
        return Report(err, error);
    }
    return parseText(text, path, out, error);
}

enum class Block { kNone, kMenu, kFreezeFrame, kStates, kSim };

class DescriptionParser {
public:
    DescriptionParser(const std::string& name, VehicleDescription* out, std::string* error)
        : m_strName(name), m_pOut(out), m_pError(error) {}

    bool Run(const std::vector<TextLine>& lines) {
        for (const TextLine& line : lines) {
            FieldReader f(m_strName, line, m_pError);
            if (!f.Ok()) {
                return false;
            }
            const std::string& keyword = line.tokens[0];
            if (!line.indented) {
                if (!CloseBlock()) {
                    return false;
                }
                if (!m_bHaveModule && keyword != "module") {
                    return f.Fail("the first record must be 'module'");
                }
                if (!TopLevel(f, keyword, line.number)) {
                    return false;
                }
            } else if (!SubEntry(f, keyword, line.number)) {
                return false;
            }
            if (!f.Finish()) {
                return false;
            }
        }
        if (!CloseBlock()) {
            return false;
        }
        if (!m_bHaveModule) {
            *m_pError = m_strName + ":" + std::to_string(lines.empty() ? 1 : lines.back().number) +
                        ": no 'module' record";
            return false;
        }
        return true;
    }

private:
    bool FailAt(int line, const std::string& message) {
        if (m_pError->empty()) {
            *m_pError = m_strName + ":" + std::to_string(line) + ": " + message;
        }
        return false;
    }

    bool CloseBlock() {
        if (m_Block == Block::kStates && !m_bStateEnded) {
            return FailAt(m_nBlockLine, "state list " + Hex(m_nStateListId) + " has no 'end' record");
        }
        m_Block = Block::kNone;
        return true;
    }

    void Open(Block block, int line) {
        m_Block = block;
        m_nBlockLine = line;
    }

    bool TopLevel(FieldReader& f, const std::string& keyword, int line) {
        VehicleDescription& d = *m_pOut;
        if (keyword == "module") {
            if (m_bHaveModule) {
                return f.Fail("'module' given twice");
            }
            m_bHaveModule = true;
            d.module = f.Word("name", 8, true);
            const std::string system = f.Word("system", 16, true);
            const std::string served = f.Word("serves", 64, true);
            if (!f.Ok()) {
                return false;
            }
            if (!ValidModuleName(d.module)) {
                return f.Fail("module name '" + d.module + "' is not KRMX and four digits or capitals");
            }
            if (!ParseSystemName(system, &d.system)) {
                return f.Fail("unknown system '" + system + "'");
            }
            if (d.module[4] != SystemDigit(d.system)) {
                return f.Fail("module " + d.module + " does not belong to system " + system);
            }
            return ParseServed(f, served, &d.servedTypes);
        }
        if (keyword == "ecu") {
            Ecu r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_ECU);
            r.ident = f.Word("ident", 16, true);
            r.linkId = f.Id("link", DB_KIND_ECU_LINK);
            r.partNumber = f.Word("partno", 16);
            d.ecus.push_back(r);
            return f.Ok();
        }
        if (keyword == "link") {
            EcuLink r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_ECU_LINK);
            r.optionBytesId = f.Id("options", DB_KIND_OPTION_BYTES);
            r.firstFormId = f.U32("first", 0, true);
            d.links.push_back(r);
            return f.Ok();
        }
        if (keyword == "options") {
            OptionBytes r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_OPTION_BYTES);
            if (f.Has("set")) {
                const std::string set = f.Word("set", 4000);
                if (f.Ok() && !ForEachPart(set, [&](std::string_view pair) {
                        const size_t colon = pair.find(':');
                        int64_t index = 0;
                        int64_t value = 0;
                        if (colon == std::string_view::npos ||
                            !f.ParseNumber(pair.substr(0, colon), 0, 255, &index) ||
                            !f.ParseNumber(pair.substr(colon + 1), 0, 255, &value)) {
                            return f.Fail("field 'set': '" + std::string(pair) +
                                          "' is not INDEX:VALUE of bytes");
                        }
                        r.bytes[static_cast<size_t>(index)] = static_cast<uint8_t>(value);
                        return true;
                    })) {
                    return false;
                }
            }
            d.optionBytes.push_back(r);
            return f.Ok();
        }
        if (keyword == "menu") {
            Menu r;
            r.line = line;
            r.id = f.U32("id", 0, true);
            if (f.Ok() && (r.id < 1 || r.id > 0xFFFF)) {
                return f.Fail("menu id " + Hex(r.id) + " is not 1-0xFFFF");
            }
            r.help = f.U32("help");
            r.title = f.Key("title");
            d.menus.push_back(r);
            Open(Block::kMenu, line);
            return f.Ok();
        }
        if (keyword == "datalist") {
            DataListFunc r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_DATALIST_FUNC);
            r.flags = f.U32("flags");
            r.help = f.U32("help");
            r.title = f.Key("title");
            r.dtcRequest = f.Req("req");
            d.dataListFuncs.push_back(r);
            return f.Ok();
        }
        if (keyword == "dtcfunc") {
            DtcFunc r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_DTC_FUNC);
            r.help = f.U32("help");
            r.title = f.Key("title");
            r.request = f.Req("req");
            r.clearId = f.U32("clear");
            d.dtcFuncs.push_back(r);
            return f.Ok();
        }
        if (keyword == "clearfunc") {
            ClearDtcFunc r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_CLEARDTC_FUNC);
            r.help = f.U32("help");
            r.title = f.Key("title");
            r.request = f.Req("req");
            d.clearDtcFuncs.push_back(r);
            return f.Ok();
        }
        if (keyword == "fffunc") {
            FreezeFrameFunc r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_FREEZEFRAME_FUNC);
            r.flags = f.U32("flags");
            r.help = f.U32("help");
            r.title = f.Key("title");
            d.freezeFrameFuncs.push_back(r);
            Open(Block::kFreezeFrame, line);
            return f.Ok();
        }
        if (keyword == "test") {
            ActiveTest r;
            r.line = line;
            r.id = f.IdOfKinds("id", DB_KIND_ACTIVE_TEST, DB_KIND_AIR_BLEEDING);
            r.help = f.U32("help");
            r.title = f.Key("title");
            r.controlId = f.Id("control", DB_KIND_CONTROL);
            r.dataListId = f.Id("datalist", DB_KIND_DATALIST_FUNC);
            d.activeTests.push_back(r);
            return f.Ok();
        }
        if (keyword == "item") {
            DataItem r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_DATA_ITEM);
            r.flags = f.U32("flags");
            r.opt = f.Opt("opt", DB_OPT_DATA_FIRST, DB_OPT_DATA_LAST);
            r.graphTag = f.U32("tag");
            r.request = f.Req("req");
            r.unitCategory = f.U32("unitcat");
            r.byteOffset = f.U32("at");
            r.length = f.U32("len", 0, true);
            ReadConversion(f, &r);
            r.rawMin = f.I32("min");
            r.rawMax = f.I32("max");
            r.graphMin = f.I32("gmin");
            r.graphMax = f.I32("gmax");
            r.activeTestIds = f.List("tests", 32);
            if (f.Ok() && !LengthOf1To4(f, r.length)) {
                return false;
            }
            d.dataItems.push_back(r);
            return f.Ok();
        }
        if (keyword == "states") {
            m_nStateListId = f.Id("id", DB_KIND_STATE_LIST);
            m_bStateEnded = false;
            Open(Block::kStates, line);
            return f.Ok();
        }
        if (keyword == "dtc") {
            Dtc r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_DTC);
            r.opt = f.Opt("opt", DB_OPT_DTC_FIRST, DB_OPT_DTC_LAST);
            r.code = f.DtcCode("code", true);
            r.text = f.Key("text");
            d.dtcs.push_back(r);
            return f.Ok();
        }
        if (keyword == "ffitem") {
            FfItem r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_FF_ITEM);
            r.flags = f.U32("flags");
            r.opt = f.Opt("opt", DB_OPT_FF_FIRST, DB_OPT_FF_LAST);
            r.unitCategory = f.U32("unitcat");
            r.byteOffset = f.U32("at");
            r.length = f.U32("len", 0, true);
            ReadConversion(f, &r);
            if (f.Ok() && !LengthOf1To4(f, r.length)) {
                return false;
            }
            d.ffItems.push_back(r);
            return f.Ok();
        }
        if (keyword == "control") {
            Control r;
            r.line = line;
            r.id = f.Id("id", DB_KIND_CONTROL);
            r.flags = f.U32("flags");
            r.opt = f.Opt("opt", DB_OPT_CONTROL_FIRST, DB_OPT_CONTROL_LAST);
            r.request = f.Req("req");
            r.unitCategory = f.U32("unitcat");
            r.valueLength = f.U32("len", 0, true);
            ReadConversion(f, &r);
            r.preconditionIds = f.List("pre", 32);
            // Flag bits 0-1 say the field names the monitored item; without them it is the starting value.
            r.monitoredItemId = (r.flags & 3) != 0 ? Optional(f, "monitor", DB_KIND_DATA_ITEM)
                                : f.Has("monitor") ? f.U32("monitor")
                                                   : 0;
            r.valueMin = f.U32("min");
            r.valueMax = f.U32("max");
            r.step = f.U32("step");
            r.valueBits = f.U32("bits");
            for (uint32_t id : r.preconditionIds) {
                const uint32_t kind = DbIdKind(id);
                if (f.Ok() && (id == 0 || (id & ~0x00FFFFFFu) != 0 ||
                               (kind != DB_KIND_DTC_CONDITION && kind != DB_KIND_DATA_CONDITION))) {
                    return f.Fail("field 'pre': " + Hex(id) + " is not a condition id (kind 0x23 or 0x24)");
                }
            }
            if (f.Ok() && r.valueLength != 1 && r.valueLength != 2 && r.valueLength != 4) {
                return f.Fail("field 'len': " + std::to_string(r.valueLength) + " is not 1, 2 or 4");
            }
            d.controls.push_back(r);
            return f.Ok();
        }
        if (keyword == "datacond") {
            DataCondition r;
            ReadConditionHead(f, line, DB_KIND_DATA_CONDITION, DB_OPT_DATA_FIRST, DB_OPT_DATA_LAST, &r);
            r.byteOffset = f.U32("at");
            r.length = f.U32("len", 0, true);
            r.mask = f.U32("mask");
            r.lower = f.U32("lower");
            r.upper = f.U32("upper");
            if (f.Ok() && !LengthOf1To4(f, r.length)) {
                return false;
            }
            d.dataConditions.push_back(r);
            return f.Ok();
        }
        if (keyword == "dtccond") {
            DtcCondition r;
            ReadConditionHead(f, line, DB_KIND_DTC_CONDITION, DB_OPT_DTC_FIRST, DB_OPT_DTC_LAST, &r);
            r.codeMask = f.U16("codemask");
            r.codeValue = f.DtcCode("code");
            r.statusMask = f.U8("statusmask");
            r.statusValue = f.U8("status");
            d.dtcConditions.push_back(r);
            return f.Ok();
        }
        if (keyword == "partno") {
            PartNoPattern r;
            r.line = line;
            const std::string pattern = f.Word("pattern", 16, true);
            r.modelName = f.Key("model");
            r.mask.fill(0xFF);
            for (size_t i = 0; i < pattern.size(); ++i) {
                r.pattern[i] = pattern[i];
                if (pattern[i] == '?') {
                    r.mask[i] = 0x00;
                }
            }
            d.partNoPatterns.push_back(r);
            return f.Ok();
        }
        if (keyword == "order") {
            MenuOrder r;
            r.line = line;
            r.selector = f.U32("selector");
            r.menuId = f.U32("menu", 0, true);
            r.slot = f.U32("slot");
            r.position = f.U32("position");
            if (f.Ok() && r.slot > 31) {
                return f.Fail("field 'slot': " + std::to_string(r.slot) + " is not 0-31");
            }
            d.menuOrders.push_back(r);
            return f.Ok();
        }
        if (keyword == "desc") {
            ControlDesc r;
            r.line = line;
            r.controlId = f.Id("control", DB_KIND_CONTROL);
            r.text = f.Key("text");
            d.controlDescs.push_back(r);
            return f.Ok();
        }
        if (keyword == "sim") {
            SimBlock r;
            r.line = line;
            const std::string variants = f.Word("variants", 4000, true);
            if (variants == "all") {
                r.allVariants = true;
            } else if (f.Ok() && !ForEachPart(variants, [&](std::string_view part) {
                           int64_t id = 0;
                           if (!f.ParseNumber(part, 0, 0xFFFFFFFFll, &id) ||
                               DbIdKind(static_cast<uint32_t>(id)) != DB_KIND_ECU) {
                               return f.Fail("field 'variants': '" + std::string(part) +
                                             "' is not an ecu id (kind 0x31)");
                           }
                           r.variants.push_back(static_cast<uint32_t>(id));
                           return true;
                       })) {
                return false;
            }
            r.address = f.U8("address", 0, true);
            r.tester = f.U8("tester", 0xF1);
            if (!ReadKeyBytes(f, "keybytes", &r.keyByte1, &r.keyByte2)) {
                return false;
            }
            r.ident1Option = f.U8("ident1", 0x9A);
            r.ident2Option = f.U8("ident2", 0x91);
            r.p2Ms = f.U32("p2", 25);
            d.sims.push_back(r);
            m_bValueToObdPid = false;
            Open(Block::kSim, line);
            return f.Ok();
        }
        return f.Fail("unknown record '" + keyword + "'");
    }

    // The fields from id= to msg= that both condition kinds start with.
    void ReadConditionHead(FieldReader& f, int line, uint32_t kind, uint8_t optFirst, uint8_t optLast,
                           ConditionHead* c) {
        c->line = line;
        c->id = f.Id("id", kind);
        c->flags = f.U32("flags");
        c->opt = f.Opt("opt", optFirst, optLast);
        c->request = f.Req("req", true);
        c->message = f.Key("msg");
    }

    // The conversion fields from name= to unit=, in the order they are read.
    void ReadConversion(FieldReader& f, ValueConversion* c) {
        c->name = f.Key("name");
        c->convKind = f.U32("conv");
        c->scale = f.Real("scale");
        c->offset = f.Real("offset");
        c->bitShift = f.I32("shift");
        c->bitMask = f.U32("mask");
        c->format = f.Key("format");
        c->stateListId = Optional(f, "states", DB_KIND_STATE_LIST);
        c->unit = f.Key("unit");
    }

    // A zero or absent id is allowed; a non-zero one must carry the kind.
    uint32_t Optional(FieldReader& f, const char* field, uint32_t kind) {
        if (!f.Has(field)) {
            return 0;
        }
        const uint32_t v = f.U32(field);
        if (v == 0 || !f.Ok()) {
            return v;
        }
        if ((v & ~0x00FFFFFFu) != 0 || DbIdKind(v) != kind) {
            f.Fail(std::string("field '") + field + "': id " + Hex(v) + " is not of kind " + Hex(kind));
        }
        return v;
    }

    bool SubEntry(FieldReader& f, const std::string& keyword, int line) {
        VehicleDescription& d = *m_pOut;
        if (m_Block == Block::kMenu && keyword == "item") {
            Menu& menu = d.menus.back();
            if (menu.items.size() == 32) {
                return f.Fail("menu " + Hex(menu.id) + " has more than 32 items");
            }
            MenuItem r;
            r.line = line;
            r.label = f.Key("label");
            r.action = f.U32("action");
            r.opt = f.Opt("opt", DB_OPT_MENU_FIRST, DB_OPT_MENU_LAST);
            r.availFlags = f.Flag("avail") ? DB_AVAIL_ITEMS_BIT0 : 0;
            r.displayFlags =
                (f.Flag("gap") ? DB_MENU_ITEM_GAP : 0) | (f.Flag("disabled") ? DB_MENU_ITEM_DISABLED : 0);
            if (f.Ok() && (r.action & ~DB_ID_MASK) != 0) {
                return f.Fail("field 'action': " + Hex(r.action) + " sets bits 28-31");
            }
            menu.items.push_back(r);
            return f.Ok();
        }
        if (m_Block == Block::kFreezeFrame && keyword == "frame") {
            FreezeFrameFunc& ff = d.freezeFrameFuncs.back();
            if (ff.frames.size() == 32) {
                return f.Fail("more than 32 frames");
            }
            FfFrame r;
            r.line = line;
            r.number = f.U32("number");
            r.label = f.Key("label");
            r.request = f.Req("req", true);
            ff.frames.push_back(r);
            return f.Ok();
        }
        if (m_Block == Block::kFreezeFrame && keyword == "moment") {
            FreezeFrameFunc& ff = d.freezeFrameFuncs.back();
            if (ff.moments.size() == 15) {
                return f.Fail("more than 15 moments");
            }
            FfMoment r;
            r.line = line;
            r.group = f.U32("group");
            r.label = f.Key("label");
            r.code = f.U32("code");
            ff.moments.push_back(r);
            return f.Ok();
        }
        if (m_Block == Block::kStates && (keyword == "state" || keyword == "end")) {
            if (m_bStateEnded) {
                return f.Fail("'" + keyword + "' after the end record of state list " + Hex(m_nStateListId));
            }
            StateText r;
            r.line = line;
            r.listId = m_nStateListId;
            if (keyword == "end") {
                r.kind = DB_STATE_END;
                r.mask = f.U32("mask");
                r.text = f.Has("text") ? f.Key("text") : "IDL_SEV_";
                m_bStateEnded = true;
            } else {
                const std::string kind = f.Word("kind", 16, true);
                if (kind == "display") {
                    r.kind = DB_STATE_DISPLAY;
                } else if (kind == "select") {
                    r.kind = DB_STATE_SELECTABLE;
                } else if (f.Ok()) {
                    int64_t v = 0;
                    if (!f.ParseNumber(kind, 0, 0xFFFFFFFFll, &v) || (v & DB_STATE_END) != 0) {
                        return f.Fail("field 'kind': '" + kind +
                                      "' is not display, select or a kind word without the end bit");
                    }
                    r.kind = static_cast<uint32_t>(v);
                }
                r.mask = f.U32("mask");
                r.value = f.U32("value");
                r.text = f.Key("text", true);
                r.level = f.I32("level");
            }
            d.stateTexts.push_back(r);
            return f.Ok();
        }
        if (m_Block == Block::kSim) {
            bool handled = false;
            if (!ParseObdLine(f, keyword, line, d.sims.back(), handled)) {
                return false;
            }
            if (handled) {
                m_bValueToObdPid = keyword == "obdpid" || (m_bValueToObdPid && keyword != "record");
                return true;
            }
        }
        if (m_Block == Block::kSim && keyword == "record") {
            m_bValueToObdPid = false;
            SimRecord r;
            r.line = line;
            r.localId = f.U8("lid", 0, true);
            r.size = f.U32("size", 0, true);
            r.fill = f.U8("fill");
            if (f.Ok() && r.size > 250) {
                return f.Fail("field 'size': " + std::to_string(r.size) + " is above 250 bytes");
            }
            d.sims.back().records.push_back(r);
            return f.Ok();
        }
        if (m_Block == Block::kSim && keyword == "value") {
            SimBlock& sim = d.sims.back();
            if (m_bValueToObdPid ? sim.obd.pids.empty() : sim.records.empty()) {
                return f.Fail("'value' before any 'record' or 'obdpid'");
            }
            SimRecord& rec = m_bValueToObdPid ? sim.obd.pids.back() : sim.records.back();
            SimValue v;
            v.line = line;
            v.offset = f.U32("at", 0, true);
            v.length = f.U32("len", 1);
            v.mask = f.U32("mask");
            v.shift = f.U32("shift");
            const std::string wave = f.Word("wave", 16);
            v.min = f.I64("min");
            v.max = f.I64("max", v.min);
            v.periodMs = f.U32("period", 1000);
            v.step = f.U32("step", 1);
            const std::string points = f.Word("points", 4000);
            if (!f.Ok()) {
                return false;
            }
            static const std::pair<const char*, Wave> kWaves[] = {
                {"const", Wave::kConst},     {"ramp", Wave::kRamp},         {"sine", Wave::kSine},
                {"square", Wave::kSquare},   {"triangle", Wave::kTriangle}, {"steps", Wave::kSteps},
                {"profile", Wave::kProfile}, {"dtccount", Wave::kDtcCount}, {"dtc", Wave::kDtc},
            };
            bool known = wave.empty();
            for (const auto& [text, value] : kWaves) {
                if (wave == text) {
                    v.wave = value;
                    known = true;
                }
            }
            if (!known) {
                return f.Fail("field 'wave': unknown wave '" + wave + "'");
            }
            if (!LengthOf1To4(f, v.length)) {
                return false;
            }
            if (static_cast<uint64_t>(v.offset) + v.length > rec.size) {
                return f.Fail("value at " + std::to_string(v.offset) + " length " + std::to_string(v.length) +
                              " does not fit the record of " + std::to_string(rec.size) + " bytes");
            }
            if (v.shift > 31) {
                return f.Fail("field 'shift': " + std::to_string(v.shift) + " is not 0-31");
            }
            if (v.periodMs == 0) {
                return f.Fail("field 'period' must not be 0");
            }
            if (v.wave == Wave::kProfile && !ParsePoints(f, points, v)) {
                return false;
            }
            if (v.wave != Wave::kProfile && !points.empty()) {
                return f.Fail("field 'points' belongs to wave=profile");
            }
            rec.values.push_back(v);
            return true;
        }
        if (m_Block == Block::kSim && keyword == "dtcs") {
            SimBlock& sim = d.sims.back();
            const std::string list = f.Word("list", 4000, true);
            if (f.Has("perframe")) {
                sim.dtcsPerFrame = f.U32("perframe");
                if (f.Ok() && (sim.dtcsPerFrame < 1 || sim.dtcsPerFrame > kMaxDtcsPerFrame)) {
                    return f.Fail("field 'perframe': " + std::to_string(sim.dtcsPerFrame) + " is not 1-" +
                                  std::to_string(kMaxDtcsPerFrame));
                }
            }
            if (f.Ok() && !ForEachPart(list, [&](std::string_view part) {
                    const std::string pair(part);
                    const size_t colon = pair.find(':');
                    SimDtc dtc;
                    int64_t status = 0;
                    int64_t code = 0;
                    const std::string codeText = pair.substr(0, colon);
                    const bool codeOk = DbParseDtcCode(codeText.c_str(), &dtc.code) ||
                                        (f.ParseNumber(codeText, 0, 0xFFFF, &code) &&
                                         ((dtc.code = static_cast<uint16_t>(code)), true));
                    if (colon == std::string::npos || !codeOk ||
                        !f.ParseNumber(std::string_view(pair).substr(colon + 1), 0, 0xFF, &status)) {
                        return f.Fail("field 'list': '" + pair + "' is not CODE:STATUS");
                    }
                    dtc.status = static_cast<uint8_t>(status);
                    sim.dtcs.push_back(dtc);
                    return true;
                })) {
                return false;
            }
            return f.Ok();
        }
        if (m_Block == Block::kSim && keyword == "ctrl") {
            SimControl r;
            r.line = line;
            r.number = f.U8("number", 0, true);
            r.busyCount = f.U32("busy");
            const std::vector<uint32_t> release = f.List("release", 4);
            for (size_t i = 0; i < release.size(); ++i) {
                if (release[i] > 0xFF) {
                    return f.Fail("field 'release': " + Hex(release[i]) + " is not a byte");
                }
                r.release[i] = static_cast<uint8_t>(release[i]);
            }
            d.sims.back().controls.push_back(r);
            return f.Ok();
        }
        if (m_Block == Block::kNone) {
            return f.Fail("indented '" + keyword + "' belongs to no record");
        }
        return f.Fail("'" + keyword + "' is not expected here");
    }

    std::string m_strName;
    VehicleDescription* m_pOut;
    std::string* m_pError;
    bool m_bHaveModule = false;
    Block m_Block = Block::kNone;
    int m_nBlockLine = 0;
    uint32_t m_nStateListId = 0;
    bool m_bStateEnded = false;
    bool m_bValueToObdPid = false;  // 'value' lines belong to the last obdpid, not the last record
};

}  // namespace

int VehicleDescription::HighestServedType() const {
    for (int t = 31; t >= 0; --t) {
        if (Serves(static_cast<uint32_t>(t))) {
            return t;
        }
    }
    return -1;
}

uint32_t VehicleDescription::RecordCount(uint32_t type) const {
    switch (type) {
        case DBT_ECU:
            return static_cast<uint32_t>(ecus.size());
        case DBT_ECU_LINK:
            return static_cast<uint32_t>(links.size());
        case DBT_OPTION_BYTES:
            return static_cast<uint32_t>(optionBytes.size());
        case DBT_MENU:
            return static_cast<uint32_t>(menus.size());
        case DBT_DATALIST_FUNC:
            return static_cast<uint32_t>(dataListFuncs.size());
        case DBT_DTC_FUNC:
            return static_cast<uint32_t>(dtcFuncs.size());
        case DBT_CLEARDTC_FUNC:
            return static_cast<uint32_t>(clearDtcFuncs.size());
        case DBT_FREEZEFRAME_FUNC:
            return static_cast<uint32_t>(freezeFrameFuncs.size());
        case DBT_ACTIVE_TEST:
            return static_cast<uint32_t>(activeTests.size());
        case DBT_DATA_ITEM:
            return static_cast<uint32_t>(dataItems.size());
        case DBT_STATE_TEXT:
            return static_cast<uint32_t>(stateTexts.size());
        case DBT_DTC:
            return static_cast<uint32_t>(dtcs.size());
        case DBT_FF_ITEM:
            return static_cast<uint32_t>(ffItems.size());
        case DBT_CONTROL:
            return static_cast<uint32_t>(controls.size());
        case DBT_DATA_CONDITION:
            return static_cast<uint32_t>(dataConditions.size());
        case DBT_DTC_CONDITION:
            return static_cast<uint32_t>(dtcConditions.size());
        case DBT_PARTNO_PATTERN:
            return static_cast<uint32_t>(partNoPatterns.size());
        case DBT_MENU_ORDER:
            return static_cast<uint32_t>(menuOrders.size());
        case DBT_CONTROL_DESC:
            return static_cast<uint32_t>(controlDescs.size());
        default:
            return 0;
    }
}

const Ecu* VehicleDescription::FindEcu(uint32_t ecuId) const {
    for (const Ecu& e : ecus) {
        if (e.id == ecuId) {
            return &e;
        }
    }
    return nullptr;
}

const SimBlock* VehicleDescription::FindSim(uint32_t ecuId) const {
    const SimBlock* fallback = nullptr;
    for (const SimBlock& s : sims) {
        for (uint32_t v : s.variants) {
            if (v == ecuId) {
                return &s;
            }
        }
        if (s.allVariants && fallback == nullptr) {
            fallback = &s;
        }
    }
    return fallback;
}

uint8_t SystemAddress(System system) {
    switch (system) {
        case System::kEngine:
            return 0x12;
        case System::kTransmission:
            return 0x19;
        case System::kAbs:
            return 0x29;
        case System::kEpiAt:
            return 0x01;
        case System::kEps:
            return 0x31;
        case System::kEv:
            return 0x13;
        case System::kObd:
            return 0x33;
    }
    return 0;
}

std::string Hex(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

const char* SystemName(System system) {
    switch (system) {
        case System::kEngine:
            return "engine";
        case System::kTransmission:
            return "transmission";
        case System::kAbs:
            return "abs";
        case System::kEpiAt:
            return "epi_at";
        case System::kEps:
            return "eps";
        case System::kEv:
            return "ev";
        case System::kObd:
            return "obd";
    }
    return "";
}

bool ParseDescriptionText(std::string_view text, const std::string& name, VehicleDescription* out,
                          std::string* error) {
    std::string err;
    std::vector<TextLine> lines;
    VehicleDescription d;
    d.path = name;
    if (!SplitLines(text, name, &lines, &err) || !DescriptionParser(name, &d, &err).Run(lines)) {
        return Report(err, error);
    }
    *out = std::move(d);
    return true;
}

bool ParseDescriptionFile(const std::string& path, VehicleDescription* out, std::string* error) {
    return ParseFile(path, out, error, ParseDescriptionText);
}

bool ParseVehicleText(std::string_view text, const std::string& name, Vehicle* out, std::string* error) {
    std::string err;
    std::vector<TextLine> lines;
    Vehicle v;
    v.path = name;
    bool ok = SplitLines(text, name, &lines, &err);
    bool haveName = false;
    for (size_t i = 0; ok && i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        FieldReader f(name, line, &err);
        const std::string& keyword = line.tokens[0];
        if (!f.Ok()) {
            ok = false;
        } else if (line.indented) {
            ok = f.Fail("indented '" + keyword + "' belongs to no record");
        } else if (keyword == "vehicle") {
            if (haveName) {
                ok = f.Fail("'vehicle' given twice");
            }
            haveName = true;
            v.name = f.Word("name", 64, true);
            if (f.Has("obdkeys")) {
                ok = ReadKeyBytes(f, "obdkeys", &v.obdKeyByte1, &v.obdKeyByte2);
            }
        } else if (keyword == "ecu") {
            VehicleEcu e;
            e.line = line.number;
            const std::string system = f.Word("system", 16, true);
            e.module = f.Word("module", 8, true);
            e.variant = f.U32("variant", 0, true);
            e.simFile = f.Word("sim", 64);
            if (f.Ok() && !ParseSystemName(system, &e.system)) {
                ok = f.Fail("unknown system '" + system + "'");
            } else if (f.Ok() && !ValidModuleName(e.module)) {
                ok = f.Fail("module name '" + e.module + "' is not KRMX and four digits or capitals");
            } else if (f.Ok() && e.module[4] != SystemDigit(e.system)) {
                ok = f.Fail("module " + e.module + " does not belong to system " + system);
            } else if (f.Ok() && DbIdKind(e.variant) != DB_KIND_ECU) {
                ok = f.Fail("field 'variant': " + Hex(e.variant) + " is not an ecu id (kind 0x31)");
            } else if (f.Ok() && (e.simFile.find('/') != std::string::npos || e.simFile.starts_with("."))) {
                ok = f.Fail("field 'sim': '" + e.simFile + "' is not a file name beside the vehicle file");
            }
            for (const VehicleEcu& other : v.ecus) {
                if (ok && f.Ok() && other.system == e.system) {
                    ok = f.Fail(std::string("a second ecu for system ") + system);
                }
            }
            v.ecus.push_back(e);
        } else {
            ok = f.Fail("unknown record '" + keyword + "'");
        }
        ok = ok && f.Finish();
    }
    if (ok && !haveName) {
        err = name + ":1: no 'vehicle' record";
        ok = false;
    }
    if (!ok) {
        return Report(err, error);
    }
    *out = std::move(v);
    return true;
}

bool ParseVehicleFile(const std::string& path, Vehicle* out, std::string* error) {
    return ParseFile(path, out, error, ParseVehicleText);
}

}  // namespace vehdesc
