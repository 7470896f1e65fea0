// A program built from the toolkit with the main window's three widgets, read
// from a stored definition with the main form's entries for them, but without
// the database components: its button writes "pressed N" into the edit.
#include "app/main_mfm.hpp"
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

// The main form's own entries and its widgets, under a class of this program's.
template <size_t capacity>
constexpr void describe(streamwriter<capacity>& s) {
  s.signature();
  s.component("twidgetsfo", "widgetsfo");
  describemainformentries(s);
  s.end();
  describemainformwidgets(s);
  s.end();
}

constexpr auto stream = encodestream<[](auto& s) { describe(s); }>();
constinit const auto record = objectdatarecord(stream);

void toolkitinitialization() { initx11windowsystem(); }
void toolkitfinalization() { freeapplication(); }
void registration() { registerobjectdata(record, twidgetsfo::classinfo_, ""); }

const unitinfo units[] = {
    {"toolkit", &toolkitinitialization, &toolkitfinalization},
    {"widgets_mfm", &registration, nullptr},
};

void body() {
  application()->createform(widgetsfo);
  application()->run();
}

}  // namespace

int main(int argc, char** argv) { return runprogram(argc, argv, units, &body); }
