// The name GoogleTest gives a case of a table whose rows carry a `name`:
// that text, with everything but letters and digits made an underscore.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tavrin::test {

struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
        std::string name;
        for (const char *p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    }
};

} // namespace tavrin::test
