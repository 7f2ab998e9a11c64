#include "tools/vehdesc/description_parser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "dbmodule/db_records.h"

namespace vehdesc {

namespace {

constexpr size_t kMaxLineLength = 4096;
constexpr size_t kMaxKeyLength = 128;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool SplitLines(std::string_view text, const std::string& name, std::vector<TextLine>* lines,
                std::string* error) {
    lines->clear();
    int number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        if (raw.size() > kMaxLineLength) {
            *error = name + ":" + std::to_string(number) + ": line longer than 4096 characters";
            return false;
        }
        const size_t hash = raw.find('#');
        if (hash != std::string_view::npos) {
            raw = raw.substr(0, hash);
        }
        for (char c : raw) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t') || u >= 0x7F) {
                *error =
                    name + ":" + std::to_string(number) + ": character " + Hex(u) + " is not printable ASCII";
                return false;
            }
        }
        TextLine line;
        line.number = number;
        line.indented = !raw.empty() && IsBlank(raw.front());
        size_t i = 0;
        while (i < raw.size()) {
            while (i < raw.size() && IsBlank(raw[i])) {
                ++i;
            }
            const size_t start = i;
            while (i < raw.size() && !IsBlank(raw[i])) {
                ++i;
            }
            if (i > start) {
                line.tokens.emplace_back(raw.substr(start, i - start));
            }
        }
        if (!line.tokens.empty()) {
            lines->push_back(std::move(line));
        }
    }
    return true;
}

FieldReader::FieldReader(const std::string& name, const TextLine& line, std::string* error)
    : m_strName(name), m_nLine(line.number), m_pError(error) {
    for (size_t i = 1; i < line.tokens.size(); ++i) {
        const std::string& token = line.tokens[i];
        Field field;
        const size_t eq = token.find('=');
        if (eq == std::string::npos) {
            field.name = token;
            field.isFlag = true;
        } else {
            field.name = token.substr(0, eq);
            field.value = token.substr(eq + 1);
            if (field.name.empty()) {
                Fail("'" + token + "' has no field name");
                return;
            }
            if (field.value.empty()) {
                Fail("field '" + field.name + "' has no value");
                return;
            }
        }
        for (const Field& other : m_Fields) {
            if (other.name == field.name) {
                Fail("field '" + field.name + "' given twice");
                return;
            }
        }
        m_Fields.push_back(std::move(field));
    }
}

bool FieldReader::Fail(const std::string& message) {
    if (m_pError->empty()) {
        *m_pError = m_strName + ":" + std::to_string(m_nLine) + ": " + message;
    }
    return false;
}

bool FieldReader::Has(const char* field) const {
    for (const Field& f : m_Fields) {
        if (f.name == field) {
            return true;
        }
    }
    return false;
}

const FieldReader::Field* FieldReader::Find(const char* field) {
    for (Field& f : m_Fields) {
        if (f.name == field) {
            if (f.isFlag) {
                Fail("'" + f.name + "' needs a value (" + f.name + "=...)");
                return nullptr;
            }
            f.used = true;
            return &f;
        }
    }
    return nullptr;
}

const FieldReader::Field* FieldReader::Get(const char* field, bool required) {
    const Field* f = Find(field);
    if (f == nullptr && required) {
        Fail(std::string("missing field '") + field + "'");
    }
    return f;
}

bool FieldReader::Unsigned(const char* field, bool required, int64_t maxValue, const char* maxText,
                           int64_t* value) {
    const Field* f = Get(field, required);
    if (f == nullptr) {
        return false;
    }
    if (!ParseNumber(f->value, 0, maxValue, value)) {
        Fail(std::string("field '") + field + "': '" + f->value + "' is not a number from 0 to " + maxText);
        return false;
    }
    return true;
}

bool FieldReader::ParseNumber(std::string_view text, int64_t minValue, int64_t maxValue, int64_t* value) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 16) {
        return false;
    }
    uint64_t v = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return false;
        }
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (v > 0xFFFFFFFFFFull) {
            return false;
        }
    }
    const int64_t s = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    if (s < minValue || s > maxValue) {
        return false;
    }
    *value = s;
    return true;
}

uint32_t FieldReader::U32(const char* field, uint32_t def, bool required) {
    int64_t v = def;
    Unsigned(field, required, 0xFFFFFFFFll, "0xFFFFFFFF", &v);
    return static_cast<uint32_t>(v);
}

uint8_t FieldReader::U8(const char* field, uint8_t def, bool required) {
    int64_t v = def;
    Unsigned(field, required, 0xFF, "0xFF", &v);
    return static_cast<uint8_t>(v);
}

uint16_t FieldReader::U16(const char* field, uint16_t def, bool required) {
    int64_t v = def;
    Unsigned(field, required, 0xFFFF, "0xFFFF", &v);
    return static_cast<uint16_t>(v);
}

int32_t FieldReader::I32(const char* field, int32_t def) {
    const Field* f = Find(field);
    if (f == nullptr) {
        return def;
    }
    int64_t v = 0;
    if (!ParseNumber(f->value, INT32_MIN, INT32_MAX, &v)) {
        Fail(std::string("field '") + field + "': '" + f->value + "' is not a signed 32-bit number");
        return def;
    }
    return static_cast<int32_t>(v);
}

int64_t FieldReader::I64(const char* field, int64_t def) {
    const Field* f = Find(field);
    if (f == nullptr) {
        return def;
    }
    int64_t v = 0;
    if (!ParseNumber(f->value, -0x80000000ll, 0xFFFFFFFFll, &v)) {
        Fail(std::string("field '") + field + "': '" + f->value + "' is out of range");
        return def;
    }
    return v;
}

double FieldReader::Real(const char* field, double def) {
    const Field* f = Find(field);
    if (f == nullptr) {
        return def;
    }
    for (char c : f->value) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
            Fail(std::string("field '") + field + "': '" + f->value + "' is not a decimal number");
            return def;
        }
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(f->value.c_str(), &end);
    if (end == f->value.c_str() || *end != '\0' || errno != 0 || !std::isfinite(v)) {
        Fail(std::string("field '") + field + "': '" + f->value + "' is not a decimal number");
        return def;
    }
    return v;
}

std::string FieldReader::Key(const char* field, bool required) {
    const Field* f = Get(field, required);
    if (f == nullptr) {
        return {};
    }
    if (f->value.size() > kMaxKeyLength) {
        Fail(std::string("field '") + field + "': key longer than 128 characters");
        return {};
    }
    for (char c : f->value) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            Fail(std::string("field '") + field + "': '" + f->value +
                 "' is not a key (letters, digits and '_')");
            return {};
        }
    }
    return f->value;
}

std::string FieldReader::Word(const char* field, size_t maxLength, bool required) {
    const Field* f = Get(field, required);
    if (f == nullptr) {
        return {};
    }
    if (f->value.size() > maxLength) {
        Fail(std::string("field '") + field + "': '" + f->value + "' is longer than " +
             std::to_string(maxLength) + " characters");
        return {};
    }
    return f->value;
}

OptionBit FieldReader::Opt(const char* field, uint8_t firstIndex, uint8_t lastIndex) {
    OptionBit bit;
    bit.index = firstIndex;
    const Field* f = Find(field);
    if (f == nullptr) {
        return bit;
    }
    const size_t colon = f->value.find(':');
    int64_t index = 0;
    int64_t mask = 0;
    if (colon == std::string::npos ||
        !ParseNumber(std::string_view(f->value).substr(0, colon), 0, 0xFF, &index) ||
        !ParseNumber(std::string_view(f->value).substr(colon + 1), 0, 0xFF, &mask)) {
        Fail(std::string("field '") + field + "': '" + f->value + "' is not an option bit INDEX:MASK");
        return bit;
    }
    if (index < firstIndex || index > lastIndex) {
        Fail(std::string("field '") + field + "': option index " + Hex(static_cast<uint32_t>(index)) +
             " is outside " + Hex(firstIndex) + "-" + Hex(lastIndex));
        return bit;
    }
    bit.index = static_cast<uint8_t>(index);
    bit.mask = static_cast<uint8_t>(mask);
    return bit;
}

std::vector<uint32_t> FieldReader::List(const char* field, size_t maxCount) {
    std::vector<uint32_t> out;
    const Field* f = Find(field);
    if (f == nullptr) {
        return out;
    }
    const bool ok = ForEachPart(f->value, [&](std::string_view part) {
        int64_t v = 0;
        if (!ParseNumber(part, 0, 0xFFFFFFFFll, &v)) {
            return Fail(std::string("field '") + field + "': '" + std::string(part) + "' is not a number");
        }
        out.push_back(static_cast<uint32_t>(v));
        if (out.size() > maxCount) {
            return Fail(std::string("field '") + field + "': more than " + std::to_string(maxCount) +
                        " entries");
        }
        return true;
    });
    return ok ? out : std::vector<uint32_t>{};
}

Request FieldReader::Req(const char* field, bool required) {
    Request req;
    const Field* f = Get(field, required);
    if (f == nullptr) {
        return req;
    }
    std::string_view text = f->value;
    const size_t colon = text.find(':');
    const std::string_view head = text.substr(0, colon);
    if (head == "readdtc") {
        req.code = DB_REQ_READ_DTC_BY_STATUS;
    } else if (head == "cleardtc") {
        req.code = DB_REQ_CLEAR_DTC;
    } else if (head == "readlid") {
        req.code = DB_REQ_READ_DATA_BY_LOCAL_ID;
    } else if (head == "control") {
        req.code = DB_REQ_CONTROL;
    } else if (head == "ident") {
        req.code = DB_REQ_READ_ECU_IDENT;
    } else {
        int64_t v = 0;
        if (!ParseNumber(head, 0, 0xFFFFFFFFll, &v)) {
            Fail(std::string("field '") + field + "': '" + std::string(head) +
                 "' is not a request name or code");
            return req;
        }
        req.code = static_cast<uint32_t>(v);
    }
    if (colon == std::string_view::npos) {
        return req;
    }
    ForEachPart(text.substr(colon + 1), [&](std::string_view part) {
        int64_t v = 0;
        if (!ParseNumber(part, 0, 0xFF, &v)) {
            return Fail(std::string("field '") + field + "': parameter '" + std::string(part) +
                        "' is not a byte");
        }
        if (req.paramCount == req.params.size()) {
            return Fail(std::string("field '") + field + "': more than 32 parameter bytes");
        }
        req.params[req.paramCount++] = static_cast<uint8_t>(v);
        return true;
    });
    return req;
}

uint16_t FieldReader::DtcCode(const char* field, bool required) {
    const Field* f = Get(field, required);
    if (f == nullptr) {
        return 0;
    }
    uint16_t code = 0;
    if (DbParseDtcCode(f->value.c_str(), &code)) {
        return code;
    }
    int64_t v = 0;
    if (ParseNumber(f->value, 0, 0xFFFF, &v)) {
        return static_cast<uint16_t>(v);
    }
    Fail(std::string("field '") + field + "': '" + f->value +
         "' is not a DTC code (P0105) or a 16-bit number");
    return 0;
}

bool FieldReader::Flag(const char* word) {
    for (Field& f : m_Fields) {
        if (f.name == word) {
            if (!f.isFlag) {
                Fail(std::string("'") + word + "' is a flag and takes no value");
                return false;
            }
            f.used = true;
            return true;
        }
    }
    return false;
}

uint32_t FieldReader::Id(const char* field, uint32_t kind) {
    return IdOfKinds(field, kind, kind);
}

uint32_t FieldReader::IdOfKinds(const char* field, uint32_t kindA, uint32_t kindB) {
    const uint32_t id = U32(field, 0, true);
    if (!Ok()) {
        return id;
    }
    if ((id & ~DB_ID_MASK) != 0) {
        Fail(std::string("field '") + field + "': id " + Hex(id) + " sets bits 28-31");
    } else if (DbIdKind(id) != kindA && DbIdKind(id) != kindB) {
        Fail(std::string("field '") + field + "': id " + Hex(id) + " is not of kind " + Hex(kindA) +
             (kindA != kindB ? " or " + Hex(kindB) : std::string()));
    } else if (id > 0x00FFFFFF) {
        Fail(std::string("field '") + field + "': id " + Hex(id) + " is above 0xFFFFFF");
    }
    return id;
}

bool FieldReader::Finish() {
    if (!Ok()) {
        return false;
    }
    for (const Field& f : m_Fields) {
        if (!f.used) {
            return Fail(std::string(f.isFlag ? "unknown flag '" : "unknown field '") + f.name + "'");
        }
    }
    return true;
}

bool ParseSystemName(std::string_view text, System* system) {
    static const std::pair<const char*, System> kNames[] = {
        {"engine", System::kEngine}, {"transmission", System::kTransmission},
        {"abs", System::kAbs},       {"epi_at", System::kEpiAt},
        {"eps", System::kEps},       {"ev", System::kEv},
        {"obd", System::kObd},
    };
    for (const auto& [name, value] : kNames) {
        if (text == name) {
            *system = value;
            return true;
        }
    }
    return false;
}

bool ReadKeyBytes(FieldReader& f, const char* field, uint8_t* kb1, uint8_t* kb2) {
    const std::vector<uint32_t> keys = f.List(field, 2);
    if (!f.Ok()) {
        return false;
    }
    if (keys.size() != 2) {
        return f.Fail(std::string("field '") + field + "' needs two bytes KB1,KB2");
    }
    for (uint32_t k : keys) {
        if (k > 0xFF) {
            return f.Fail(std::string("field '") + field + "': " + Hex(k) + " is not a byte");
        }
    }
    *kb1 = static_cast<uint8_t>(keys[0]);
    *kb2 = static_cast<uint8_t>(keys[1]);
    return true;
}

}  // namespace vehdesc
