// A GoogleTest parameter name from a case's description: every character
// that may not stand in a test name becomes '_'.
#ifndef QUENTA_TESTS_SUPPORT_PARAM_NAME_H
#define QUENTA_TESTS_SUPPORT_PARAM_NAME_H

#include <cctype>
#include <string>

namespace testsupport {

inline std::string ParamName(const char* description) {
    std::string name;
    for (const char* c = description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

}  // namespace testsupport

#endif
