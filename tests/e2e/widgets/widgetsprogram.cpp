// A program built from the toolkit with the main window's three widgets, read
// from a stored definition with the main form's entries for them, but without
// the database components: its button writes "pressed N" into the edit.
#include "classes/objectdata.hpp"
#include "classes/streambuilder.hpp"
#include "gui/application.hpp"
#include "gui/mseform.hpp"
#include "gui/widgets/button.hpp"
#include "gui/widgets/dbstringgrid.hpp"
#include "gui/widgets/edit.hpp"
#include "gui/x11/unit.hpp"
#include "rtl/system.hpp"

namespace {

class twidgetsfo : public tmainform {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tmainform::tmainform;

  tdbstringgrid* sg1 = nullptr;
  tbutton* tbutton1 = nullptr;
  tedit* tedit1 = nullptr;
  int presses = 0;

  void btnexec(tobject*) {
    ++presses;
    tedit1->settext(u"pressed " + utf8towide(std::to_string(presses)));
  }
};

const classinfo* const fieldclasses[] = {&tdbstringgrid::classinfo_, &tbutton::classinfo_,
                                         &tedit::classinfo_};
const fieldinfo fields[] = {
    field<&twidgetsfo::sg1>("sg1", 1),
    field<&twidgetsfo::tbutton1>("tbutton1", 2),
    field<&twidgetsfo::tedit1>("tedit1", 3),
};
const methodinfo methods[] = {method<&twidgetsfo::btnexec>("btnexec")};

}  // namespace

const classinfo twidgetsfo::classinfo_{"twidgetsfo", &tmainform::classinfo_, {}, fields,
                                       fieldclasses, methods};

namespace {

twidgetsfo* widgetsfo = nullptr;

template <size_t capacity>
constexpr void describe(streamwriter<capacity>& s) {
  using streamvalue::ident;
  using streamvalue::set;
  s.signature();
  s.component("twidgetsfo", "widgetsfo");
  s.prop("bounds_x", 160);
  s.prop("bounds_y", 581);
  s.prop("bounds_cx", 371);
  s.prop("bounds_cy", 194);
  s.prop("container.frame.zoomwidthstep", 1);
  s.prop("container.frame.zoomheightstep", 1);
  s.prop("container.bounds", {0, 0, 371, 194});
  s.prop("moduleclassname", "tmainform");
  s.end();
  s.component("tdbstringgrid", "sg1");
  s.prop("bounds_x", 16);
  s.prop("bounds_y", 16);
  s.prop("bounds_cx", 146);
  s.prop("bounds_cy", 82);
  s.prop("optionsgrid", set{{"og_rowinserting", "og_rowdeleting", "og_focuscellonenter",
                             "og_autofirstrow", "og_colchangeontabkey", "og_wrapcol",
                             "og_autopopup", "og_mousescrollcol"}});
  s.prop("fixcols.count", 1);
  s.name("fixcols.items").collectionbegin().item().prop("width", 15).end().end();
  s.prop("fixrows.count", 1);
  s.name("fixrows.items").collectionbegin().item().prop("height", 15).end().end();
  s.prop("datarowheight", 15);
  s.prop("reffontheight", 13);
  s.end().end();
  s.component("tbutton", "tbutton1");
  s.prop("taborder", 1);
  s.prop("bounds_x", 16);
  s.prop("bounds_y", 160);
  s.prop("bounds_cx", 146);
  s.prop("bounds_cy", 19);
  s.prop("state", set{{"as_localcaption", "as_localonexecute"}});
  s.prop("caption", "Set Query Active");
  s.prop("onexecute", ident{"btnexec"});
  s.end().end();
  s.component("tedit", "tedit1");
  s.prop("frame.dummy", 0);
  s.prop("taborder", 2);
  s.prop("bounds_x", 176);
  s.prop("bounds_y", 160);
  s.prop("bounds_cx", 172);
  s.prop("bounds_cy", 19);
  s.prop("reffontheight", 13);
  s.end().end();
  s.end();
}

constexpr auto stream = encodestream<[](auto& s) { describe(s); }>();
constinit const auto record = objectdatarecord(stream);

void toolkitinitialization() { initx11windowsystem(); }
void toolkitfinalization() { freeapplication(); }
void registration() { registerobjectdata(record, twidgetsfo::classinfo_, ""); }

const unitinfo units[] = {
    {"msegui", &toolkitinitialization, &toolkitfinalization},
    {"widgets_mfm", &registration, nullptr},
};

void body() {
  application()->createform(widgetsfo);
  application()->run();
}

}  // namespace

int main(int argc, char** argv) { return runprogram(argc, argv, units, &body); }
