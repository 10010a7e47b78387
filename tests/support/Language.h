#pragma once

#include "base/Translation.h"

#include <cstdlib>
#include <string>

namespace owl::test {

// The user's language for a test's life, as a bare account asks for it (LANGUAGE with LANG=C), from
// the catalogues in folder; English again after.
class Language {
public:
    Language(const char* language, std::string folder) : folder_(std::move(folder)) {
        ::setenv("LANGUAGE", language, 1);
        ::setenv("LANG", "C", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        Translation::use(folder_);
    }
    ~Language() { backToEnglish(); }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

    // English from here on, before the test's end.
    void backToEnglish() {
        ::unsetenv("LANGUAGE");
        Translation::use(folder_);
    }

private:
    std::string folder_;
};

} // namespace owl::test
