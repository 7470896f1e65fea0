/*
 * Scans SQL text by position instead of building a syntax tree. One helper jumps over quoted
 * sections and comments, and both the statement parser and the marker scan step through the text
 * with it, so the two agree on what counts as code. The parser returns offsets into the text it
 * was given, and addfilter cuts that text at these offsets, so it must receive the very same text.
 */
#include "db/sqlparser.hpp"

#include <algorithm>

namespace {
constexpr size_t npos = widetext::npos;

// A comma is not a separator, so "a,b" stays one word, while the parenthesis in "from(select" ends
// the word "from".
bool isseparator(char16_t c) {
  return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'(' || c == u')' ||
         c == u';';
}

bool iscomment(std::u16string_view s, size_t i) {
  return i + 1 < s.size() && ((s[i] == u'-' && s[i + 1] == u'-') ||
                              (s[i] == u'/' && s[i + 1] == u'*'));
}

// The position after the quoted section or comment that starts at i, or i
// when none starts there. An unclosed one runs to the end of the text.
size_t skipquotedorcomment(std::u16string_view s, size_t i) {
  const char16_t c = s[i];
  // A doubled quote needs no special case: 'it''s' is skipped as two quoted sections that touch.
  if (c == u'"' || c == u'\'') {
    const size_t j = s.find(c, i + 1);
    return j == npos ? s.size() : j + 1;
  }
  if (!iscomment(s, i)) return i;
  if (c == u'-') {
    // The line break ends the comment and still separates words.
    size_t j = i + 2;
    while (j < s.size() && s[j] != u'\n' && s[j] != u'\r') ++j;
    return j;
  }
  const size_t j = s.find(u"*/", i + 2);
  return j == npos ? s.size() : j + 2;
}

// Keywords are recognised by their ASCII letters only.
std::string keyword(std::u16string_view word) { return asciiuppercase(widetoutf8(word)); }

// Every code unit from 0x80 up counts, which keeps names with letters outside ASCII whole.
bool isnamechar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c >= 0x80;
}
}  // namespace

std::u16string_view trimtrailingblanks(std::u16string_view text) {
  size_t n = text.size();
  while (n > 0 && isblankorcontrol(text[n - 1])) --n;
  return text.substr(0, n);
}

std::u16string_view trimblanks(std::u16string_view text) {
  text = trimtrailingblanks(text);
  size_t b = 0;
  while (b < text.size() && isblankorcontrol(text[b])) ++b;
  return text.substr(b);
}

// Walks the text word by word and changes state at keywords. In "select a from t where b=1;" FROM
// ends at 13 and WHERE spans 16 to 21, so frompart is "t", fromend 16, wherestart 21 and whereend
// 25.
sqlparseresult sqlparser(std::u16string_view s, bool parsesql, const statementtypeof& typeofword) {
  enum { start, select, from, where, done } state = start;
  sqlparseresult r;
  const size_t n = s.size();
  size_t i = 0;
  size_t wordstart = 0;
  size_t fromstart = 0;
  while (state != done) {
    const bool atend = i >= n;
    if (!atend && !isseparator(s[i])) {
      const size_t j = skipquotedorcomment(s, i);
      if (j == i) {
        ++i;
        continue;
      }
      // A comment ahead of the first word is no part of it.
      if (state == start && wordstart == i && iscomment(s, i)) wordstart = j;
      i = j;
      continue;
    }
    const bool terminal = atend || s[i] == u';';
    const std::u16string_view word = s.substr(wordstart, i - wordstart);
    // Two separators in a row give an empty word, which is skipped unless the statement ends here,
    // because the end must still close an open FROM or WHERE part.
    if (!word.empty() || terminal) {
      const std::string w = keyword(word);
      switch (state) {
        case start:
          r.statementtype = typeofword(w);
          state = r.statementtype == stSelect && parsesql ? select : done;
          break;
        case select:
          if (w == "FROM") {
            state = from;
            fromstart = i;
          }
          break;
        case from: {
          const bool clause = w == "WHERE" || w == "GROUP" || w == "ORDER";
          if (!clause && !terminal) break;
          // A keyword ends the part at its own first letter; otherwise the part runs up to the ";"
          // or the end of the text.
          const size_t end = clause ? wordstart : i;
          r.frompart = widetext(trimblanks(s.substr(fromstart, end - fromstart)));
          r.fromend = end;
          if (w == "WHERE") {
            state = where;
            r.wherestart = i;
          } else {
            state = done;
          }
          break;
        }
        case where:
          if (w == "GROUP" || w == "ORDER") r.whereend = wordstart;
          else if (terminal) r.whereend = i;
          else break;
          state = done;
          break;
        case done:
          break;
      }
    }
    // Tested after the switch so that a last word with no separator behind it is still handled.
    if (atend) break;
    ++i;
    wordstart = i;
  }
  return r;
}

widetext tablenameoffrompart(std::u16string_view frompart) {
  if (frompart.find(u',') != npos) return {};
  size_t n = 0;
  while (n < frompart.size() && !isblankorcontrol(frompart[n])) ++n;
  return widetext(frompart.substr(0, n));
}

widetext addfilter(std::u16string_view sql, const sqlparseresult& parsed,
                    std::u16string_view filter) {
  widetext out;
  if (parsed.wherestart != npos && parsed.whereend != npos) {
    // The parentheses keep an "or" on either side from regrouping: "where a=1 or b=2" with filter
    // "c=3" becomes "where ( a=1 or b=2) and (c=3) ".
    out.append(sql.substr(0, parsed.wherestart)).append(u" (");
    out.append(sql.substr(parsed.wherestart, parsed.whereend - parsed.wherestart));
    out.append(u") and (").append(filter).append(u") ").append(sql.substr(parsed.whereend));
  } else if (parsed.fromend != npos) {
    // fromend lies at the start of a following GROUP or ORDER, so the new condition lands ahead of
    // it.
    out.append(sql.substr(0, parsed.fromend)).append(u" where (").append(filter).append(u") ");
    out.append(sql.substr(parsed.fromend));
  } else {
    // Without a FROM part there is no place for the filter, and the text comes back unchanged.
    out = sql;
  }
  return out;
}

std::u16string_view statementforprepare(std::u16string_view sql) {
  sql = trimblanks(sql);
  if (!sql.empty() && sql.back() == u';') sql.remove_suffix(1);
  return sql;
}

bool mayholdparammarkers(std::u16string_view s) {
  return std::any_of(s.begin(), s.end(), [](char16_t c) {
    return c == u':' || c == u'?' || c == u'"' || c == u'\'' || c == u'-' || c == u'/';
  });
}

// For example, "a=:x and b='?'" gives "a=? and b='?'" with the single name "x".
sqlparamscan scanparammarkers(std::u16string_view s) {
  sqlparamscan r;
  // Most statements hold no marker, quote or comment: nothing to rewrite.
  if (!mayholdparammarkers(s)) {
    r.sql = s;
    return r;
  }
  r.sql.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const size_t j = skipquotedorcomment(s, i);
    if (j != i) {
      r.sql.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    const char16_t c = s[i];
    // Must come before the name test, or the second colon of "a::int" would start a marker named
    // "int".
    if (c == u':' && i + 1 < s.size() && s[i + 1] == u':') {
      r.sql.append(u"::");
      i += 2;
      continue;
    }
    if (c == u':') {
      size_t k = i + 1;
      while (k < s.size() && isnamechar(s[k])) ++k;
      if (k > i + 1) {
        // A name used twice is entered twice, so that names and "?" markers stay paired by
        // position.
        r.names.push_back(widetosys(s.substr(i + 1, k - i - 1)));
        r.sql.push_back(u'?');
        i = k;
        continue;
      }
    } else if (c == u'?') {
      r.names.emplace_back();
    }
    r.sql.push_back(c);
    ++i;
  }
  return r;
}
