#include "core/session/form_id.h"

#include <cstdio>

namespace {

// Ids that open no screen; no family may claim them.
struct CoreIds {
    std::uint32_t first;
    std::uint32_t last;
    FormAction action;
};

constexpr CoreIds kCoreIds[] = {
    {0, 0, FormAction::kNone},
    {0xF0000, 0xF0000, FormAction::kLoadDataFile},
    {0xF0001, 0xF0001, FormAction::kOpenManual},
    {0xF0002, 0xF0002, FormAction::kShowModelList},
    {0x320000, 0x32FFFF, FormAction::kEcuLink},
};

bool Meets(std::uint32_t aFirst, std::uint32_t aLast, std::uint32_t bFirst, std::uint32_t bLast) {
    return aFirst <= bLast && bFirst <= aLast;
}

bool SameOpenings(FormSource a, FormSource b) {
    return a == FormSource::kAny || b == FormSource::kAny || a == b;
}

bool Answers(FormSource source, bool withArchive) {
    return source == FormSource::kAny || (source == FormSource::kArchive) == withArchive;
}

std::string Describe(const FormRange& r) {
    char text[96];
    std::snprintf(text, sizeof text, "0x%X..0x%X (%s)", static_cast<unsigned>(r.first),
                  static_cast<unsigned>(r.last), r.cls ? r.cls : "no class");
    return text;
}

}  // namespace

bool CFormRegistry::Add(const FormRange& range) {
    const auto refuse = [&](const std::string& why) {
        m_vecRefusals.push_back(Describe(range) + ": " + why);
        return false;
    };
    if (!range.cls || !*range.cls || range.typeId == 0) return refuse("no class or type id");
    if (range.first > range.last || range.last > kFormIdMask) return refuse("not a range of form ids");
    for (const CoreIds& core : kCoreIds) {
        if (Meets(range.first, range.last, core.first, core.last)) return refuse("ids the manager keeps");
    }
    for (const FormRange& other : m_vecRanges) {
        if (Meets(range.first, range.last, other.first, other.last) &&
            SameOpenings(range.source, other.source))
            return refuse("already claimed by " + Describe(other));
        if (FormClass(other.cls) == range.cls && other.typeId != range.typeId)
            return refuse("the class has another type id in " + Describe(other));
    }
    m_vecRanges.push_back(range);
    return true;
}

FormDecision CFormRegistry::Decide(std::uint32_t formId, bool withArchive) const {
    const std::uint32_t id = formId & kFormIdMask;
    for (const CoreIds& core : kCoreIds) {
        if (id >= core.first && id <= core.last) return {core.action, {}, 0, false};
    }
    for (const FormRange& r : m_vecRanges) {
        if (id >= r.first && id <= r.last && Answers(r.source, withArchive))
            return {FormAction::kScreen, r.cls, r.typeId, r.showsDataFile};
    }
    return {};
}

std::uint32_t CFormRegistry::TypeIdOf(FormClass cls) const {
    for (const FormRange& r : m_vecRanges) {
        if (FormClass(r.cls) == cls) return r.typeId;
    }
    return 0;
}

CFormRegistry& FormRegistry() {
    static CFormRegistry registry;
    return registry;
}

bool RegisterFormRange(const FormRange& range) {
    return FormRegistry().Add(range);
}

FormDecision DecideForm(std::uint32_t formId, bool withArchive) {
    return FormRegistry().Decide(formId, withArchive);
}

std::uint32_t TypeIdOf(FormClass cls) {
    return FormRegistry().TypeIdOf(cls);
}
