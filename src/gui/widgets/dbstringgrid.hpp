#pragma once
// The database string grid: fixed columns and rows, data rows of a data
// link's records and data columns. The main window's grid has neither a data
// source nor data columns, so it shows only the corner cell, keeps no
// focused cell and its row count stays 0; its keys and popup entries act
// through a data link that is never active.
#include "classes/arrayprop.hpp"
#include "classes/classinfo.hpp"
#include "gui/popupmenu.hpp"
#include "gui/widget.hpp"

// Members of a grid's options, in stored order.
enum optiongridty : uint32_t {
  og_colsizing,
  og_colmoving,
  og_keycolmoving,
  og_rowsizing,
  og_rowmoving,
  og_keyrowmoving,
  og_rowinserting,
  og_rowdeleting,
  og_selectedrowsdeleting,
  og_focuscellonenter,
  og_containerfocusbackonesc,
  og_autofirstrow,
  og_autoappend,
  og_appendempty,
  og_savestate,
  og_sorted,
  og_folded,
  og_colchangeontabkey,
  og_colchangeonreturnkey,
  og_rotaterow,
  og_wrapcol,
  og_wraprow,
  og_visiblerowpagestep,
  og_autopopup,
  og_colmerged,
  og_rowheight,
  og_mousescrollcol,
};
static_assert(og_mousescrollcol == 26);
constexpr uint32_t ogbit(optiongridty o) { return 1u << o; }
extern const enuminfo optiongrid_info;
constexpr uint32_t defaultoptionsgrid = ogbit(og_focuscellonenter) | ogbit(og_colchangeontabkey) |
                                        ogbit(og_wrapcol) | ogbit(og_autopopup) |
                                        ogbit(og_mousescrollcol);

class tfixcol : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tfixcol(tpersistentarrayprop&) {}
  int width() const { return fwidth; }
  void setwidth(int value) { fwidth = std::max(0, value); }

 private:
  int fwidth = 50;
};

class tfixrow : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tfixrow(tpersistentarrayprop&) {}
  int height() const { return fheight; }
  void setheight(int value) { fheight = std::max(0, value); }
  // Rows with a font of their own keep their height when the grid's font changes.
  bool hasownfont() const { return false; }

 private:
  int fheight = 20;
};

class tcustomgrid;

class tfixcols : public tpersistentarrayprop {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tfixcols(tcustomgrid& grid);
  tfixcol& col(int index) const { return static_cast<tfixcol&>(items(index)); }
  int totalwidth() const;

 protected:
  void countchanged() override;

 private:
  tcustomgrid& fgrid;
};

class tfixrows : public tpersistentarrayprop {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tfixrows(tcustomgrid& grid);
  tfixrow& row(int index) const { return static_cast<tfixrow&>(items(index)); }
  int totalheight() const;

 protected:
  void countchanged() override;

 private:
  tcustomgrid& fgrid;
};

class tcustomgrid : public tpublishedwidget {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tcustomgrid(tcomponent* owner);
  ~tcustomgrid() noexcept(false) override;

  uint32_t optionsgrid() const { return foptionsgrid; }
  void setoptionsgrid(uint32_t value) { foptionsgrid = value; }
  bool hasoption(optiongridty o) const { return (foptionsgrid & ogbit(o)) != 0; }
  using tpublishedwidget::hasoption;
  tfixcols* fixcols() const { return fixcolsobj.get(); }
  tfixrows* fixrows() const { return fixrowsobj.get(); }
  int datarowheight() const { return fdatarowheight; }
  void setdatarowheight(int value);
  // Data rows and data columns; the grid without them has no focusable cell.
  int rowcount() const { return frowcount; }
  int datacolcount() const { return 0; }
  // The focused cell's row, -1 while no cell is focused.
  int focusedrow() const { return ffocusedrow; }
  bool hasfocusedcell() const { return ffocusedrow >= 0 && datacolcount() > 0; }

  // Row operations; they act through the data link and do nothing without an
  // active one.
  virtual void rowinsert();
  virtual void rowappend();
  virtual void rowdelete();

  void fillpopupmenu(tpopupmenu& menu);
  void invalidatelayout() { invalidate(); }

 protected:
  void dopaint(tcanvas& canvas) override;
  void mouseevent(mouseeventinfo& info) override;
  void dokeydown(keyeventinfo& info) override;
  void dofocus() override;
  void dodefocus() override;
  void dofontheightdelta(int delta) override;
  std::unique_ptr<tframe> createframe() override;

  int frowcount = 0;
  int ffocusedrow = -1;

 private:
  std::unique_ptr<tfixcols> fixcolsobj;
  std::unique_ptr<tfixrows> fixrowsobj;
  uint32_t foptionsgrid = defaultoptionsgrid;
  int fdatarowheight = 20;
  bool frightpress = false;
};

class tdbstringgrid : public tcustomgrid {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tdbstringgrid(tcomponent* owner);
};
