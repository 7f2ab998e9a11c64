// Line and field reading shared by the description and vehicle file parsers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/vehdesc/vehicle_description.h"

namespace vehdesc {

struct TextLine {
    int number = 0;
    bool indented = false;
    std::vector<std::string> tokens;  // tokens[0] is the keyword
};

// Splits text into non-empty lines without comments. A NUL byte or a
// non-ASCII/control character is reported as an error.
bool SplitLines(std::string_view text, const std::string& name, std::vector<TextLine>* lines,
                std::string* error);

// Fields of one line. Every getter records the first failure in the shared
// error text (with file and line) and returns a harmless value; the caller
// checks Ok() once the line is read.
class FieldReader {
public:
    FieldReader(const std::string& name, const TextLine& line, std::string* error);

    bool Ok() const { return m_pError->empty(); }
    bool Fail(const std::string& message);
    bool Has(const char* field) const;

    uint32_t U32(const char* field, uint32_t def = 0, bool required = false);
    uint8_t U8(const char* field, uint8_t def = 0, bool required = false);
    uint16_t U16(const char* field, uint16_t def = 0, bool required = false);
    int32_t I32(const char* field, int32_t def = 0);
    int64_t I64(const char* field, int64_t def = 0);
    double Real(const char* field, double def = 0);
    // A dictionary key; empty when absent and not required.
    std::string Key(const char* field, bool required = false);
    // Any printable text without blanks, at most maxLength characters.
    std::string Word(const char* field, size_t maxLength, bool required = false);
    OptionBit Opt(const char* field, uint8_t firstIndex, uint8_t lastIndex);
    std::vector<uint32_t> List(const char* field, size_t maxCount);
    Request Req(const char* field, bool required = false);
    uint16_t DtcCode(const char* field, bool required = false);
    bool Flag(const char* word);
    // Checks the id's kind (bits 16-23) and that bits 28-31 are clear.
    uint32_t Id(const char* field, uint32_t kind);
    uint32_t IdOfKinds(const char* field, uint32_t kindA, uint32_t kindB);
    // Fails on any field or flag that no getter asked for.
    bool Finish();

    // Number parsing shared with list and pair syntax.
    bool ParseNumber(std::string_view text, int64_t minValue, int64_t maxValue, int64_t* value);

private:
    struct Field {
        std::string name;
        std::string value;
        bool isFlag = false;
        bool used = false;
    };
    const Field* Find(const char* field);
    // Find, failing with "missing field" when a required field is absent.
    const Field* Get(const char* field, bool required);
    // An unsigned field of 0..maxValue into *value, which is left alone when
    // the field is absent or bad; true when it was read.
    bool Unsigned(const char* field, bool required, int64_t maxValue, const char* maxText, int64_t* value);

    std::string m_strName;
    int m_nLine = 0;
    std::string* m_pError;
    std::vector<Field> m_Fields;
};

bool ParseSystemName(std::string_view text, System* system);

// The two key bytes "KB1,KB2" of a field into kb1 and kb2; false after a failure recorded
// through f (a missing field is one).
bool ReadKeyBytes(FieldReader& f, const char* field, uint8_t* kb1, uint8_t* kb2);

// Calls part(p) for each comma-separated part of text in order, stopping at
// the first that returns false; false then.
template <typename Fn>
bool ForEachPart(std::string_view text, Fn part) {
    while (true) {
        const size_t comma = text.find(',');
        if (!part(text.substr(0, comma))) {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
}

}  // namespace vehdesc
