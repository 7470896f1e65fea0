/*
 * Builds a modal window around one text and an OK button, runs it until it is closed, and uses it
 * to show exceptions. The constructor lays out the text and creates the button and the window; run
 * then shows them, and the button, Escape and the O key all end in closemessage. The detail text
 * is never painted and can be reached only by copying.
 */
#include "gui/showmessage.hpp"

#include "gui/application.hpp"
#include "gui/clipboard.hpp"
#include "gui/messagebutton.hpp"
#include "gui/mseform.hpp"
#include "rtl/backtrace.hpp"
#include "rtl/exception.hpp"

namespace {

textmeasure measureof(tfont* font) {
  // Without a font everything measures zero, so the layout can still be calculated; dopaint
  // likewise draws no text when the canvas has no font.
  if (!font) return {[](std::u16string_view) { return 0; }, 0};
  return {[font](std::u16string_view s) { return font->textwidth(s); }, font->glyphheight()};
}

rectty torect(const messagerect& r) { return {r.x, r.y, r.cx, r.cy}; }

bool plain(const keyeventinfo& info) { return (info.shiftstate & keyshiftstatesmask) == 0; }

}  // namespace

const classinfo tshowmessagewidget::classinfo_{"tshowmessagewidget", &twidget::classinfo_, {}, {}, {}, {},
                                               nullptr};

tshowmessagewidget::tshowmessagewidget(const widetext& text, const widetext& caption, int minwidth,
                                       const widetext& detail)
    : twidget(nullptr), ftext(text), fdetail(detail) {
  tguiapplication* app = application();
  tfont* font = app->windowsystem().defaultfont();
  // The message font is the toolkit's default font unless an alias chooses one.
  flayout = layoutmessage(ftext, minwidth, measureof(font), measureof(font));
  // Centred in the work area, or on the active window when that window asks for it.
  rectty around = app->windowsystem().workarea();
  if (twindow* active = app->activewindow(); active && (active->options() & (1u << wo_windowcentermessage)))
    around = active->owner().widgetrect();
  // Half the spare space goes on each side: an area 1000 wide and a client 300 wide give an offset
  // of 350. A client wider than the area gives a negative offset and sticks out equally on both
  // sides.
  setwidgetrect({around.x + (around.cx - flayout.clientwidth) / 2, around.y + (around.cy - flayout.clientheight) / 2,
                 flayout.clientwidth, flayout.clientheight});
  setcolor(cl_background);

  fbutton = new tmessagebutton(this);  // owned by this widget as a component
  fbutton->setcaption(u"&OK");
  fbutton->setwidgetrect(torect(flayout.buttonrect));
  fbutton->setparentwidget(this);
  fbutton->setonexecute(
      tmethod{[](tobject* self, tobject*) { static_cast<tshowmessagewidget*>(self)->closemessage(); }, this});

  fwindow = std::make_unique<twindow>(*this, 1u << wo_message);
  fwindow->settitle(caption);
}

tshowmessagewidget::~tshowmessagewidget() noexcept(false) {
  if (fcurrent == this) fcurrent = nullptr;
  // The window was built on a reference to this widget, so it goes first, while the widget is
  // still complete.
  fwindow.reset();
}

int tshowmessagewidget::run() {
  fcurrent = this;
  // Clears the pointer when run is left, also by an exception out of the modal loop, so current()
  // does not keep naming a window that is no longer open.
  struct clearcurrent {
    ~clearcurrent() { fcurrent = nullptr; }
  } clear;
  fwindow->setfocusedwidget(fbutton);
  return fwindow->showmodal();
}

void tshowmessagewidget::closemessage() {
  // Outside a modal run there is nothing to end, so the call has no effect.
  if (fwindow->modal()) fwindow->endmodal(mr_ok);
}

void tshowmessagewidget::copytoclipboard() {
  widetext all = ftext + fdetail;
  for (char16_t& c : all)
    if (c == 0) c = u' ';
  ::copytoclipboard(all);
}

void tshowmessagewidget::dopaint(tcanvas& canvas) {
  twidget::dopaint(canvas);
  tfont* f = canvas.font();
  if (!f) return;
  int y = flayout.textrect.y;
  for (const widetext& line : flayout.lines) {
    canvas.drawtext(line, {flayout.textrect.x, y}, cl_text);
    y += f->glyphheight();
  }
}

void tshowmessagewidget::dokeydown(keyeventinfo& info) {
  if (!info.processed) {
    const shiftstatesty shift = info.shiftstate & keyshiftstatesmask;
    // Tested before the repeat mark, so holding a copy key copies again, while the closing keys
    // below ignore repeats. The cut keys copy too, as the text cannot be edited.
    if ((shift == ss_ctrl && (info.key == key_c || info.key == key_x)) ||
        (shift == ss_shift && info.key == key_delete)) {
      copytoclipboard();
      info.processed = true;
    } else if (info.shiftstate & ss_repeat) {
      // A key held since before the window opened must not close it unread.
    } else if (info.key == key_escape && plain(info)) {
      closemessage();
      info.processed = true;
    } else if (info.key == keyty(u'O') && (shift == 0 || shift == ss_alt)) {
      // The accelerator of "&OK".
      info.processed = true;
      fbutton->execute();
    }
  }
  // The base class gets the event in every case and can tell from processed whether it was used
  // here.
  twidget::dokeydown(info);
}

int showmessage(const widetext& text, const widetext& caption, int minwidth, const widetext& detail) {
  tshowmessagewidget widget(text, caption, minwidth, detail);
  return widget.run();
}

void showexceptionwindow(const Exception& e, const widetext& leadingtext) {
  tguiapplication* app = application();
  const widetext text = leadingtext + systowide(e.message());
  // On another thread the function returns without showing the exception.
  if (!app->ismainthread()) return;  // one thread only: nobody else shows windows
  const widetext detail = u"\r\n" + systowide(getexceptiontext(e));
  showmessage(text, u"Exception", 0, detail);
}

// Must run before the application can report an exception through this window, since the hook is
// set only here.
void initshowmessage() { tguiapplication::showexceptionhook = &showexceptionwindow; }
