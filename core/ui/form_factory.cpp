#include "core/ui/form_factory.h"

#include <array>

namespace {

std::array<FormFactory, static_cast<std::size_t>(FormClass::kCount)>& Factories() {
    static std::array<FormFactory, static_cast<std::size_t>(FormClass::kCount)> factories;
    return factories;
}

}  // namespace

bool RegisterFormFactory(FormClass cls, FormFactory factory) {
    const auto i = static_cast<std::size_t>(cls);
    if (i >= Factories().size()) return false;
    Factories()[i] = std::move(factory);
    return true;
}

const FormFactory* FindFormFactory(FormClass cls) {
    const auto i = static_cast<std::size_t>(cls);
    if (i >= Factories().size() || !Factories()[i]) return nullptr;
    return &Factories()[i];
}
