/*
 * Edits a line of UTF-16 text, with caret and selection kept as indexes into it. Typing, deleting
 * and pasting act on the selection if there is one, otherwise at the caret, and leave the
 * selection empty. While text is selected the caret stands at one end, and the other end is worked
 * out as the anchor when needed. A single snapshot of text, caret and selection serves undo.
 */
#include "gui/editmodel.hpp"

#include <algorithm>

namespace {

bool lowsurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

size_t editmodel::selstartclipped() const { return std::min(fselstart, ftext.size()); }

// The length is clipped against the clipped start, so the subtraction cannot wrap. In a text of
// 10, a selection of 4 at 8 counts as 2, and one starting at 12 counts as 0.
size_t editmodel::sellengthclipped() const {
  size_t start = selstartclipped();
  return std::min(fsellength, ftext.size() - start);
}

bool editmodel::allselected() const {
  return !ftext.empty() && selstartclipped() == 0 && sellengthclipped() == ftext.size();
}

widetext editmodel::selectedtext() const {
  return ftext.substr(selstartclipped(), sellengthclipped());
}

void editmodel::settext(std::u16string_view value) {
  replacetext(value);
  limitcaret();
}

void editmodel::limitcaret() { fcaret = std::min(fcaret, ftext.size()); }

void editmodel::enter() {
  fselstart = 0;
  fsellength = ftext.size();
  fcaret = ftext.size();
  takeundo();
}

void editmodel::leave() {
  fselstart = fcaret;
  fsellength = 0;
}

void editmodel::takeundo() { fundo = {ftext, fcaret, fselstart, fsellength}; }

// Surrogate pairs are one character: the caret never stands between them.
size_t editmodel::prevchar(size_t index) const {
  if (index == 0) return 0;
  --index;
  if (index > 0 && lowsurrogate(ftext[index])) --index;
  return index;
}

size_t editmodel::nextchar(size_t index) const {
  if (index >= ftext.size()) return ftext.size();
  ++index;
  if (index < ftext.size() && lowsurrogate(ftext[index])) ++index;
  return index;
}

// The anchor is the end of the selection where the caret is not: with 2 to 5 selected and the
// caret at 2, it is 5. Without a selection it is the caret itself.
size_t editmodel::anchor() const {
  size_t start = selstartclipped();
  size_t len = sellengthclipped();
  if (len == 0) return fcaret;
  return fcaret == start ? start + len : start;
}

void editmodel::movecaret(size_t index, bool extend) {
  index = std::min(index, ftext.size());
  // The anchor depends on the old caret, so it must be read before fcaret changes. Extending to 1
  // from a caret at 5 with 2 to 5 selected keeps anchor 2 and selects 1 to 2.
  size_t a = extend ? anchor() : index;
  fcaret = index;
  fselstart = std::min(a, index);
  fsellength = std::max(a, index) - fselstart;
}

void editmodel::removeselection() {
  size_t start = selstartclipped();
  ftext.erase(start, sellengthclipped());
  fcaret = start;
  fselstart = start;
  fsellength = 0;
}

// Typing without a selection leaves the snapshot alone, so one undo takes back a whole run of
// typing.
bool editmodel::type(std::u16string_view chars) {
  if (chars.empty()) return false;
  if (hasselection()) {
    takeundo();
    removeselection();
  } else if (foverwrite && fcaret < ftext.size()) {
    ftext.erase(fcaret, nextchar(fcaret) - fcaret);
  }
  // The caret may lie past the end after replacetext, so it is limited before the insert.
  fselstart = fcaret = std::min(fcaret, ftext.size());
  fsellength = 0;
  ftext.insert(fcaret, chars);
  fcaret += chars.size();
  fselstart = fcaret;
  return true;
}

bool editmodel::backspace() {
  if (hasselection()) {
    takeundo();
    removeselection();
    return true;
  }
  if (fcaret == 0) return false;
  size_t from = prevchar(fcaret);
  ftext.erase(from, fcaret - from);
  movecaret(from, false);
  return true;
}

bool editmodel::deleteforward() {
  if (hasselection()) {
    removeselection();
    return true;
  }
  if (fcaret >= ftext.size()) return false;
  ftext.erase(fcaret, nextchar(fcaret) - fcaret);
  // The caret stays, but a stored selection lying past the end is dropped and cannot reappear when
  // the text grows.
  movecaret(fcaret, false);
  return true;
}

void editmodel::home(bool extend) { movecaret(0, extend); }

void editmodel::end(bool extend) { movecaret(ftext.size(), extend); }

// With extend the result is true even at the start of the text, where nothing moves.
bool editmodel::left(bool extend) {
  if (!extend && (allselected() || fcaret == 0)) return false;
  movecaret(prevchar(fcaret), extend);
  return true;
}

bool editmodel::right(bool extend) {
  if (!extend && (allselected() || fcaret >= ftext.size())) return false;
  movecaret(nextchar(fcaret), extend);
  return true;
}

bool editmodel::undo() {
  if (!canundo()) return false;
  // Afterwards the text equals the snapshot, so a second undo returns false.
  ftext = fundo.text;
  fcaret = std::min(fundo.caret, ftext.size());
  fselstart = fundo.selstart;
  fsellength = fundo.sellength;
  return true;
}

void editmodel::selectall() {
  fselstart = 0;
  fsellength = ftext.size();
  fcaret = ftext.size();
}

widetext editmodel::cut() {
  if (!hasselection()) return {};
  widetext removed = selectedtext();
  takeundo();
  removeselection();
  return removed;
}

bool editmodel::paste(std::u16string_view chars) {
  if (chars.empty()) return false;
  if (hasselection()) {
    takeundo();
    removeselection();
  }
  fcaret = std::min(fcaret, ftext.size());
  ftext.insert(fcaret, chars);
  movecaret(fcaret + chars.size(), false);
  return true;
}

void editmodel::setcaret(size_t index, bool extend) { movecaret(index, extend); }

// A backward drag from 6 to 2 stores start 2, length 4 and caret 2, from which anchor later yields
// 6.
void editmodel::select(size_t anchorindex, size_t caretindex) {
  anchorindex = std::min(anchorindex, ftext.size());
  caretindex = std::min(caretindex, ftext.size());
  fcaret = caretindex;
  fselstart = std::min(anchorindex, caretindex);
  fsellength = std::max(anchorindex, caretindex) - fselstart;
}
