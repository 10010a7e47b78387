#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace owl {

// What a person reads comes from the catalogue "owlstay" (glibc's gettext) in the user's language;
// where no catalogue speaks it, the English text stands. Logs, the status file, events and whatever
// a script reads never pass through here and stay English.
namespace Translation {

inline constexpr const char* domain = "owlstay";

// Takes the language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and finds the
// catalogues in folder (its <lang>/LC_MESSAGES/owlstay.mo). Only messages and character types follow
// the user's locale: numbers in files and logs keep their plain form. LANGUAGE is honoured also
// where no locale is set (plain C), as people try `LANGUAGE=de owlstay` on a bare account.
void use(const std::string& folder);

// Where a bundle keeps its catalogues.
std::string folderIn(const std::string& bundle);

// The English a shown text was translated from, for a log line that names what a person saw: any
// fixed text tr gave, and what remember was told; anything else comes back as it is.
std::string englishOf(std::string_view shown);

// Tells englishOf the English of a text made from translated parts (a filled pattern).
void remember(std::string_view shown, std::string_view english);

} // namespace Translation

// The English text in the user's language. english must be a literal or otherwise live as long as
// the program: where no translation exists, it is what comes back.
const char* tr(const char* english);

// A text with a count, in the plural form the user's language gives n.
const char* trn(const char* one, const char* many, unsigned long n);

// Marks a text for the catalogue without translating it (where it is kept as English and translated
// where it is shown).
constexpr const char* mark(const char* english) {
    return english;
}

// The pattern with its printf-style places (%s, %d, %1$s, %2$d; %% for a percent sign) filled by
// values in order, or by the number they give. A translation may reorder them with %N$s. A place
// with no value is left empty.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace owl
