/*
 * Exercises the text, caret, selection and undo text of a one-line edit without any window. Calls
 * such as left, backspace and undo return false when they changed nothing. The undo text is taken
 * on entering and again when a selection is removed, so undo goes back to the last such point and
 * not by single keystrokes.
 */
#include "gui/editmodel.hpp"

#include <gtest/gtest.h>

namespace {

// The text is set before entering because entering selects it and takes it as the undo text; a
// later settext would leave the undo text as it was.
editmodel focused(std::u16string_view text) {
  editmodel m;
  m.settext(text);
  m.enter();
  return m;
}

TEST(editmodel, enteringselectsallwiththecaretattheendandkeepstheundotext) {
  editmodel m = focused(u"abc");
  EXPECT_EQ(m.caret(), 3u);
  EXPECT_TRUE(m.allselected());
  EXPECT_EQ(m.undotext(), u"abc");
  m.leave();
  EXPECT_FALSE(m.hasselection());
  EXPECT_EQ(m.caret(), 3u);
}

TEST(editmodel, typingreplacestheselectionandescbringsbackthetextoffocusin) {
  editmodel m = focused(u"active false");
  EXPECT_TRUE(m.type(u"x"));
  EXPECT_TRUE(m.type(u"y"));
  EXPECT_EQ(m.text(), u"xy");
  EXPECT_EQ(m.undotext(), u"active false");
  EXPECT_TRUE(m.undo());
  EXPECT_EQ(m.text(), u"active false");
  EXPECT_TRUE(m.allselected());
  EXPECT_EQ(m.caret(), 12u);
  EXPECT_FALSE(m.undo());  // nothing differs any more: the key goes on
}

TEST(editmodel, removingaselectiontakesthetextbeforeasundotext) {
  editmodel m = focused(u"one");
  m.type(u"two");  // undo text: "one"
  // Without the flag the caret moves and the selection is dropped; with it the selection runs from
  // the old caret, here 0, to 2.
  m.setcaret(0, false);
  m.setcaret(2, true);  // "tw" selected
  EXPECT_TRUE(m.backspace());
  EXPECT_EQ(m.text(), u"o");
  EXPECT_EQ(m.undotext(), u"two");
  m.undo();
  EXPECT_EQ(m.text(), u"two");
  EXPECT_EQ(m.selectedtext(), u"tw");
  EXPECT_EQ(m.caret(), 2u);

  // Cut and paste over a selection do the same.
  editmodel c = focused(u"abc");
  c.type(u"abcd");
  c.select(1, 3);
  EXPECT_EQ(c.cut(), u"bc");
  EXPECT_EQ(c.undotext(), u"abcd");
  // The cut left "ad". Pasting over its "a" first takes "ad" as the undo text, then gives "XYd"
  // with the caret behind "XY".
  c.select(0, 1);
  EXPECT_TRUE(c.paste(u"XY"));
  EXPECT_EQ(c.text(), u"XYd");
  EXPECT_EQ(c.undotext(), u"ad");
  EXPECT_EQ(c.caret(), 2u);
}

TEST(editmodel, overwritereplacesthecharacterafterthecaret) {
  editmodel m = focused(u"abcd");
  m.toggleoverwrite();
  m.home(false);
  m.type(u"X");
  m.type(u"Y");
  EXPECT_EQ(m.text(), u"XYcd");
  m.end(false);
  m.type(u"Z");  // at the end there is nothing to replace
  EXPECT_EQ(m.text(), u"XYcdZ");
  m.select(0, 2);
  m.type(u"Q");  // a selection is replaced as a whole
  EXPECT_EQ(m.text(), u"QcdZ");
  m.toggleoverwrite();
  m.home(false);
  m.type(u"-");
  EXPECT_EQ(m.text(), u"-QcdZ");
}

TEST(editmodel, leftandrightpassonatthetextendsorwitheverythingselected) {
  editmodel m = focused(u"abc");
  EXPECT_FALSE(m.right(false));  // all selected
  EXPECT_FALSE(m.left(false));
  // The selection's other end stays at 0 while the caret goes from 3 to 2.
  EXPECT_TRUE(m.left(true));  // Shift works on the selection
  EXPECT_EQ(m.selectedtext(), u"ab");
  m.end(false);
  EXPECT_FALSE(m.right(false));
  EXPECT_TRUE(m.left(false));
  EXPECT_EQ(m.caret(), 2u);
  m.home(false);
  EXPECT_FALSE(m.left(false));
  EXPECT_TRUE(m.right(false));
  m.end(true);
  EXPECT_EQ(m.selectedtext(), u"bc");
  editmodel empty = focused(u"");
  EXPECT_FALSE(empty.left(false));
  EXPECT_FALSE(empty.right(false));
}

TEST(editmodel, deletingattheendsdoesnothing) {
  editmodel m = focused(u"ab");
  m.home(false);
  EXPECT_FALSE(m.backspace());
  EXPECT_TRUE(m.deleteforward());
  EXPECT_EQ(m.text(), u"b");
  m.end(false);
  EXPECT_FALSE(m.deleteforward());
  EXPECT_TRUE(m.backspace());
  EXPECT_EQ(m.text(), u"");
  EXPECT_FALSE(m.cut().size());
  EXPECT_FALSE(m.paste(u""));
}

TEST(editmodel, surrogatepairsmoveanddeleteasonecharacter) {
  // In UTF-16 units, a is at 0, the pair at 1 and 2, b at 3, so the second step left goes from 3
  // to 1.
  editmodel m = focused(u"a\U0001F600b");
  m.end(false);
  m.left(false);
  EXPECT_EQ(m.caret(), 3u);
  m.left(false);
  EXPECT_EQ(m.caret(), 1u);
  m.deleteforward();
  EXPECT_EQ(m.text(), u"ab");
}

TEST(editmodel, settextclampsthecaretandleavestheundotext) {
  editmodel m = focused(u"active false");
  m.type(u"typed by hand");  // caret 13
  m.settext(u"active true");
  EXPECT_EQ(m.text(), u"active true");
  EXPECT_EQ(m.caret(), 11u);
  EXPECT_EQ(m.undotext(), u"active false");
  EXPECT_TRUE(m.undo());
  EXPECT_EQ(m.text(), u"active false");

  // The selection keeps its start and length, acting only inside the text.
  editmodel s = focused(u"0123456789");
  // The arguments are start and end: "4567" is selected with the caret at 8. The six-character
  // text clamps the caret to 6, but the length stays 4 and covers only "ef"; the longer text below
  // shows all four again.
  s.select(4, 8);
  s.settext(u"abcdef");
  EXPECT_EQ(s.selstart(), 4u);
  EXPECT_EQ(s.sellength(), 4u);
  EXPECT_EQ(s.selectedtext(), u"ef");
  EXPECT_EQ(s.caret(), 6u);
  s.settext(u"abcdefghij");
  EXPECT_EQ(s.selectedtext(), u"efgh");
}

}  // namespace
