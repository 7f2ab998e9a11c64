#include "core/ui/form_factory.h"

#include <map>
#include <string>

namespace {

std::map<std::string, FormFactory, std::less<>>& Factories() {
    static std::map<std::string, FormFactory, std::less<>> factories;
    return factories;
}

}  // namespace

bool RegisterFormFactory(FormClass cls, FormFactory factory) {
    if (cls.empty() || !factory) return false;
    Factories()[std::string(cls)] = std::move(factory);
    return true;
}

const FormFactory* FindFormFactory(FormClass cls) {
    const auto it = Factories().find(cls);
    return it == Factories().end() ? nullptr : &it->second;
}
