#include "gui/x11/keyinput.hpp"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>

namespace {

// The styles that need nothing drawn by us: the input method shows what it
// has to show (a pre-edit or status window of its own), or nothing at all.
XIMStyle usablestyle(XIM im) {
  XIMStyles* styles = nullptr;
  if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) || !styles) return 0;
  XIMStyle found = 0;
  for (const XIMStyle wanted : {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone})
    for (unsigned short i = 0; !found && i < styles->count_styles; ++i)
      if (styles->supported_styles[i] == wanted) found = wanted;
  XFree(styles);
  return found;
}

}  // namespace

x11keyinput::x11keyinput(Display* display) : fdisplay(display) {
  // A key-down of a key already down is then a repeat, with no key-up between.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(fdisplay, True, &supported);
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(fdisplay, &opcode, &fxkbevent, &error, &major, &minor)) {
    constexpr unsigned int changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(fdisplay, XkbUseCoreKbd, changes, changes);
  } else {
    fxkbevent = -1;
  }
  openinputmethod();
}

x11keyinput::~x11keyinput() { closeinputmethod(); }

void x11keyinput::openinputmethod() {
  if (!XSupportsLocale()) return;
  // The locale's modifiers name the input method server; when none answers,
  // or it offers no style we can use, Xlib's own one serves (dead keys and
  // the locale's compose sequences).
  for (const char* modifiers : {"", "@im=none"}) {
    if (!XSetLocaleModifiers(modifiers)) continue;
    XIM im = XOpenIM(fdisplay, nullptr, nullptr, nullptr);
    if (!im) continue;
    fstyle = usablestyle(im);
    if (fstyle) {
      fim = im;
      break;
    }
    XCloseIM(im);
  }
  if (!fim) return;
  XIMCallback gone{reinterpret_cast<XPointer>(this), &x11keyinput::inputmethodgone};
  XSetIMValues(fim, XNDestroyCallback, &gone, nullptr);
  for (auto& [window, context] : fcontexts) {
    context.ic = createcontext(window, context.eventmask);
    if (context.ic && window == ffocus) XSetICFocus(context.ic);
  }
}

void x11keyinput::closeinputmethod() {
  for (auto& [window, context] : fcontexts) {
    if (context.ic) XDestroyIC(context.ic);
    context.ic = nullptr;
  }
  if (fim) XCloseIM(fim);
  fim = nullptr;
}

// The server of the input method went away, and its contexts with it: the
// next event opens another one.
void x11keyinput::inputmethodgone(XIM, XPointer self, XPointer) {
  auto* input = reinterpret_cast<x11keyinput*>(self);
  input->fim = nullptr;
  input->fimlost = true;
  for (auto& [window, context] : input->fcontexts) context.ic = nullptr;
}

XIC x11keyinput::createcontext(Window window, long eventmask) {
  XIC ic = XCreateIC(fim, XNInputStyle, fstyle, XNClientWindow, window, XNFocusWindow, window,
                     nullptr);
  if (!ic) return nullptr;
  unsigned long wanted = 0;
  XGetICValues(ic, XNFilterEvents, &wanted, nullptr);
  if (long(wanted) & ~eventmask) XSelectInput(fdisplay, window, eventmask | long(wanted));
  return ic;
}

void x11keyinput::attach(Window window, long eventmask) {
  context& c = fcontexts[window];
  c.eventmask = eventmask;
  c.ic = fim ? createcontext(window, eventmask) : nullptr;
}

void x11keyinput::detach(Window window) {
  auto it = fcontexts.find(window);
  if (it == fcontexts.end()) return;
  if (it->second.ic) XDestroyIC(it->second.ic);
  fcontexts.erase(it);
  if (ffocus == window) ffocus = 0;
}

void x11keyinput::focusin(Window window) {
  ffocus = window;
  if (XIC ic = contextof(window)) XSetICFocus(ic);
  // Keys released while another program had the focus never told us; what
  // is down now is still down (its repeats arrive here, marked as such).
  char keys[32];
  XQueryKeymap(fdisplay, keys);
  std::erase_if(fkeysdown, [&](unsigned int code) {
    return code >= 256 || !((keys[code / 8] >> (code % 8)) & 1);
  });
}

void x11keyinput::focusout(Window window) {
  if (XIC ic = contextof(window)) XUnsetICFocus(ic);
  if (ffocus == window) ffocus = 0;
}

XIC x11keyinput::contextof(Window window) const {
  auto it = fcontexts.find(window);
  return it == fcontexts.end() ? nullptr : it->second.ic;
}

bool x11keyinput::filter(XEvent& event) {
  if (fimlost) {
    fimlost = false;
    openinputmethod();
  }
  return fim && XFilterEvent(&event, None);
}

bool x11keyinput::keymapchanged(XEvent& event) {
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
  } else if (fxkbevent >= 0 && event.type == fxkbevent) {
    auto& xkb = reinterpret_cast<XkbEvent&>(event);
    if (xkb.any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb.map);
  } else {
    return false;
  }
  flatinkeys.reset();
  return true;
}

widetext x11keyinput::lookup(XKeyEvent& event, KeySym& sym) {
  XIC ic = contextof(event.window);
  if (!ic) {
    char buffer[32];
    XLookupString(&event, buffer, sizeof buffer, &sym, nullptr);
    return keysymtext(sym);
  }
  std::string text(64, '\0');
  Status status = 0;
  int n = Xutf8LookupString(ic, &event, text.data(), int(text.size()), &sym, &status);
  if (status == XBufferOverflow) {
    text.resize(size_t(n));
    n = Xutf8LookupString(ic, &event, text.data(), n, &sym, &status);
  }
  if (status != XLookupKeySym && status != XLookupBoth) sym = NoSymbol;
  if (status != XLookupChars && status != XLookupBoth) return {};
  text.resize(size_t(std::max(n, 0)));
  return utf8towide(text);
}

x11keystroke x11keyinput::translate(XKeyEvent& event) {
  const bool press = event.type == KeyPress;
  KeySym sym = NoSymbol;
  widetext text;
  if (press) {
    text = lookup(event, sym);
  } else {
    char buffer[32];
    XLookupString(&event, buffer, sizeof buffer, &sym, nullptr);
  }
  const mappedkey mapped = mapkeysym(sym);
  x11keystroke k;
  k.key = mapped.key;
  // A key code of 0 is the input method's own: a composed text, no key. With
  // AltGr the key types a character of its layout and stands for no other key.
  if (k.key == key_none && event.keycode != 0) {
    if (!flatinkeys) flatinkeys.emplace(fdisplay);
    k.key = flatinkeys->key(event.keycode, event.state);
  }
  k.shiftstate = mapstate(event.state);
  if (mapped.keypad) k.shiftstate |= ss_keypad;
  if (event.keycode != 0) {
    if (!press)
      fkeysdown.erase(event.keycode);
    else if (!fkeysdown.insert(event.keycode).second)
      k.shiftstate |= ss_repeat;
  }
  if (!(k.shiftstate & (ss_ctrl | ss_alt))) k.chars = std::move(text);
  return k;
}
