#include "core/session/form_id.h"

namespace {

FormDecision Screen(FormClass cls) {
    return {FormAction::kScreen, cls, TypeIdOf(cls)};
}

}  // namespace

std::uint32_t TypeIdOf(FormClass cls) {
    switch (cls) {
        case FormClass::kMenu:
            return kTypeMenu;
        case FormClass::kInitEcu:
        case FormClass::kStartDiag:
            return kTypeInitEcu;
        case FormClass::kDataList:
            return kTypeDataList;
        case FormClass::kDtc:
            return kTypeDtc;
        case FormClass::kClearDtc:
            return kTypeClearDtc;
        case FormClass::kFreezeFrame:
            return kTypeFreezeFrame;
        case FormClass::kActiveControl:
            return kTypeActiveControl;
        case FormClass::kAbsHu:
            return kTypeAbsHu;
        case FormClass::kDataDump:
            return kTypeDataDump;
        case FormClass::kDataDumpAc:
            return kTypeDataDumpAc;
        case FormClass::kCount:
            break;
    }
    return 0;
}

FormDecision DecideForm(std::uint32_t formId, bool withArchive) {
    const std::uint32_t id = formId & kFormIdMask;
    if (id == 0) return {};
    if (id <= 0xFFFF) return Screen(FormClass::kMenu);
    switch (id) {
        case 0xF0000:
            return {FormAction::kLoadDataFile, FormClass::kCount, 0};
        case 0xF0001:
            return {FormAction::kOpenManual, FormClass::kCount, 0};
        case 0xF0002:
            return {FormAction::kShowModelList, FormClass::kCount, 0};
        case 0xF0003:
            return Screen(FormClass::kStartDiag);
        default:
            break;
    }
    if (id >= 0x320000 && id <= 0x32FFFF) return {FormAction::kEcuLink, FormClass::kCount, 0};
    switch (id >> 16) {
        case 0x1:
            return Screen(FormClass::kInitEcu);
        case 0x2:
            return Screen(FormClass::kDataList);
        case 0x3:
            return Screen(FormClass::kDtc);
        case 0x4:
            return Screen(FormClass::kClearDtc);
        case 0x5:
            return Screen(FormClass::kFreezeFrame);
        case 0x6:
            return Screen(withArchive ? FormClass::kDataList : FormClass::kActiveControl);
        case 0x8:
            return Screen(FormClass::kAbsHu);
        case 0x9:
            return Screen(FormClass::kDataDump);
        case 0xA:
            return Screen(FormClass::kDataDumpAc);
        default:
            return {};
    }
}
