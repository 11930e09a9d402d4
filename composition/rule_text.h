// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_RULE_TEXT_H_
#define PASSMINT_COMPOSITION_RULE_TEXT_H_

#include <string_view>

#include "composition/rule.h"

namespace passmint {

// Reads `text`, a rule in the password-rules language, into `rule`, or
// returns its first problem, which quotes the part at fault and says what
// is wrong with it (then `rule` is not to be used). Strict: every construct
// that browsers' reading would silently drop or read in part is a problem
// (an unknown property or class, text after a value, a space between a
// number and ';', ';;', an unclosed '[', a '-' after a class's first
// character, an empty class or value). Property names are case-sensitive,
// class names not; the space and what is not printable ASCII leave the
// pool, and a required set they leave empty is a problem too.
rule_problem parse_rule(std::string_view text, parsed_rule& rule);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_RULE_TEXT_H_
