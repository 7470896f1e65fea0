#pragma once
// Reading an SQL statement's text without a full grammar: its kind from the
// first word, the FROM part and where its WHERE condition lies, the text a
// server is handed, and the parameter markers in it. Quoted sections and
// comments never count as words or markers.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlcursor.hpp"
#include "rtl/widestring.hpp"

// The statement type a connection gives a statement's first word.
using statementtypeof = std::function<TStatementType(std::string_view word)>;

struct sqlparseresult {
  TStatementType statementtype = stNone;
  // The text after FROM up to WHERE, GROUP, ORDER, ";" or the end, trimmed;
  // empty when the statement has none.
  widetext frompart;
  // Where the FROM part ends in the text (npos: no FROM part was found).
  size_t fromend = widetext::npos;
  // The WHERE condition lies between these positions (npos: not found).
  size_t wherestart = widetext::npos;
  size_t whereend = widetext::npos;
};

// Parses the statement. With parsesql off only the first word is read.
sqlparseresult sqlparser(std::u16string_view sql, bool parsesql, const statementtypeof& typeofword);

// Whether c is a blank or a control character (the characters trimmed off a
// statement's ends).
constexpr bool isblankorcontrol(char16_t c) { return c <= u' '; }
std::u16string_view trimblanks(std::u16string_view text);
std::u16string_view trimtrailingblanks(std::u16string_view text);

// The table a FROM part names: empty when it joins several (holds a ","),
// otherwise the FROM part up to its first blank or control character.
widetext tablenameoffrompart(std::u16string_view frompart);

// The statement text with a filter condition added: to the WHERE condition
// when there is one, otherwise as a WHERE condition after the FROM part.
widetext addfilter(std::u16string_view sql, const sqlparseresult& parsed,
                    std::u16string_view filter);

// The text a server is asked to prepare: trimmed at both ends, and one final
// ";" removed (a second one before it stays). A part of sql.
std::u16string_view statementforprepare(std::u16string_view sql);

// A statement whose parameter markers (":name", or "?") have been replaced by
// "?" for the server; "::" is not a marker. names holds one entry per marker
// in text order; a "?" marker has an empty name.
struct sqlparamscan {
  widetext sql;
  std::vector<std::string> names;
};
sqlparamscan scanparammarkers(std::u16string_view sql);
// False when the text holds no marker, quote or comment, so that scanning it
// would give it back unchanged and without names.
bool mayholdparammarkers(std::u16string_view sql);
