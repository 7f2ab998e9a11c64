#include "core/text/language_table.h"

namespace {

constexpr LANGUAGE_INFO kLanguages[kLanguageCount] = {
    {"BGR", "IDL_RES_LANG_BGR", 1251, "bulgarian", 0x402},
    {"CAT", "IDL_RES_LANG_CAT", 1252, "catalan", 0x403},
    {"CHT", "IDL_RES_LANG_CHT", 950, "chinese-traditional", 0x404},
    {"CHS", "IDL_RES_LANG_CHS", 936, "chinese", 0x804},
    {"CSY", "IDL_RES_LANG_CSY", 1250, "czech", 0x405},
    {"DAN", "IDL_RES_LANG_DAN", 1252, "danish", 0x406},
    {"DEU", "IDL_RES_LANG_DEU", 1252, "german", 0x407},
    {"ELL", "IDL_RES_LANG_ELL", 1253, "greek", 0x408},
    {"ENU", "IDL_RES_LANG_ENU", 1252, "english", 0x409},
    {"ESP", "IDL_RES_LANG_ESP", 1252, "spanish", 0x40A},
    {"FIN", "IDL_RES_LANG_FIN", 1252, "finnish", 0x40B},
    {"FRA", "IDL_RES_LANG_FRA", 1252, "french", 0x40C},
    {"HUN", "IDL_RES_LANG_HUN", 1250, "hungarian", 0x40E},
    {"ISL", "IDL_RES_LANG_ISL", 1252, "icelandic", 0x40F},
    {"ITA", "IDL_RES_LANG_ITA", 1252, "italian", 0x410},
    {"JPN", "IDL_RES_LANG_JPN", 932, "japanese", 0x411},
    {"KOR", "IDL_RES_LANG_KOR", 949, "korean", 0x412},
    {"NLD", "IDL_RES_LANG_NLD", 1252, "dutch", 0x413},
    {"NOR", "IDL_RES_LANG_NOR", 1252, "norwegian", 0x414},
    {"PLK", "IDL_RES_LANG_PLK", 1250, "polish", 0x415},
    {"PTB", "IDL_RES_LANG_PTB", 1252, "portuguese", 0x416},
    {"ROM", "IDL_RES_LANG_ROM", 1250, "romanian", 0x418},
    {"RUS", "IDL_RES_LANG_RUS", 1251, "russian", 0x419},
    {"HRV", "IDL_RES_LANG_HRV", 1250, "croatian", 0x41A},
    {"SRL", "IDL_RES_LANG_SRL", 1250, "serbian", 0x81A},
    {"SKY", "IDL_RES_LANG_SKY", 1250, "slovak", 0x41B},
    {"SQI", "IDL_RES_LANG_SQI", 1250, "albanian", 0x41C},
    {"SVE", "IDL_RES_LANG_SVE", 1252, "swedish", 0x41D},
    {"THA", "IDL_RES_LANG_THA", 874, "thai", 0x41E},
    {"TRK", "IDL_RES_LANG_TRK", 1254, "turkish", 0x41F},
    {"IND", "IDL_RES_LANG_IND", 1252, "indonesian", 0x421},
    {"UKR", "IDL_RES_LANG_UKR", 1251, "ukrainian", 0x422},
    {"BEL", "IDL_RES_LANG_BEL", 1251, "belarusian", 0x423},
    {"SLV", "IDL_RES_LANG_SLV", 1250, "slovenian", 0x424},
    {"ETI", "IDL_RES_LANG_ETI", 1257, "estonian", 0x425},
    {"LVI", "IDL_RES_LANG_LVI", 1257, "latvian", 0x426},
    {"LTH", "IDL_RES_LANG_LTH", 1257, "lithuanian", 0x427},
    {"AZE", "IDL_RES_LANG_AZE", 1254, "azeri", 0x42C},
    {"EUQ", "IDL_RES_LANG_EUQ", 1252, "basque", 0x42D},
    {"MKI", "IDL_RES_LANG_MKI", 1251, "fyro macedonian", 0x42F},
    {"AFK", "IDL_RES_LANG_AFK", 1252, "afrikaans", 0x436},
    {"FOS", "IDL_RES_LANG_FOS", 1252, "faeroese", 0x438},
    {"MSL", "IDL_RES_LANG_MSL", 1252, "malay", 0x43E},
    {"KKZ", "IDL_RES_LANG_KKZ", 1251, "kazakh", 0x43F},
    {"SWK", "IDL_RES_LANG_SWK", 1252, "swahili", 0x441},
    {"UZB", "IDL_RES_LANG_UZB", 1254, "uzbek", 0x443},
    {"TTT", "IDL_RES_LANG_TTT", 1251, "tatar", 0x444},
};

}  // namespace

std::span<const LANGUAGE_INFO> LanguageTable() {
    return kLanguages;
}

const LANGUAGE_INFO* FindLanguageById(std::uint16_t langId) {
    for (const auto& row : kLanguages) {
        if (row.langId == langId) return &row;
    }
    return nullptr;
}

const LANGUAGE_INFO* FindLanguageByCode(std::string_view code) {
    for (const auto& row : kLanguages) {
        if (code == row.code) return &row;
    }
    return nullptr;
}

const char* CodePageCharset(std::uint32_t codePage) {
    switch (codePage) {
        case 874:
            return "CP874";
        case 932:
            return "CP932";
        case 936:
            return "CP936";
        case 949:
            return "CP949";
        case 950:
            return "CP950";
        case 1250:
            return "CP1250";
        case 1251:
            return "CP1251";
        case 1252:
            return "CP1252";
        case 1253:
            return "CP1253";
        case 1254:
            return "CP1254";
        case 1257:
            return "CP1257";
        default:
            return "";
    }
}
