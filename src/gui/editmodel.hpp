#pragma once
// The text of a one-line edit field with its caret, selection, undo text and
// insert/overwrite mode. Every change of the text goes through here; the edit
// widget maps keys, mouse and clipboard onto these operations and tells its
// listeners of the changes they report.
#include <cstddef>

#include "rtl/widestring.hpp"

class editmodel {
 public:
  const widetext& text() const { return ftext; }
  // Character index of the caret, 0..text().size().
  size_t caret() const { return fcaret; }
  // The selection as stored: it may reach past the end after settext; the
  // accessors below clip it to the text.
  size_t selstart() const { return fselstart; }
  size_t sellength() const { return fsellength; }
  size_t selstartclipped() const;
  size_t sellengthclipped() const;
  bool hasselection() const { return sellengthclipped() > 0; }
  bool allselected() const;
  widetext selectedtext() const;
  const widetext& undotext() const { return fundo.text; }
  bool canundo() const { return ftext != fundo.text; }
  bool overwrite() const { return foverwrite; }

  // Replaces the text as a program does: the caret is limited to the new text,
  // the selection keeps its start and length, the undo text stays.
  void settext(std::u16string_view value);
  // The two halves of settext, for callers that act between them.
  void replacetext(std::u16string_view value) { ftext.assign(value); }
  void limitcaret();

  // Focus in: everything selected, caret at the end, the text is the undo text.
  void enter();
  // Focus out: no selection; mode and undo text stay.
  void leave();

  // Results of the editing operations: whether the text changed.
  bool type(std::u16string_view chars);
  bool backspace();
  bool deleteforward();
  void toggleoverwrite() { foverwrite = !foverwrite; }
  void home(bool extend);
  void end(bool extend);
  // False when the key is to be passed on to the focus rules.
  bool left(bool extend);
  bool right(bool extend);
  // Restores the undo text with its caret and selection; false when there is
  // nothing to undo (the key goes on).
  bool undo();
  void selectall();
  // Removes the selection and returns it; the text before becomes the undo text.
  widetext cut();
  bool paste(std::u16string_view chars);
  // Caret to index (clamped); extend grows the selection from its anchor.
  void setcaret(size_t index, bool extend);
  // Selection from anchor to the caret, as a drag makes it.
  void select(size_t anchor, size_t caretindex);

 private:
  struct snapshot {
    widetext text;
    size_t caret = 0, selstart = 0, sellength = 0;
  };
  void takeundo();
  size_t anchor() const;
  void movecaret(size_t index, bool extend);
  void removeselection();
  size_t prevchar(size_t index) const;
  size_t nextchar(size_t index) const;

  widetext ftext;
  size_t fcaret = 0;
  size_t fselstart = 0;
  size_t fsellength = 0;
  bool foverwrite = false;
  snapshot fundo;
};
