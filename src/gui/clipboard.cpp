/*
 * Forwards clipboard calls to one current backend, which starts as the in-process store and falls
 * back to it, so the pointer is never null.
 */
#include "gui/clipboard.hpp"

namespace {

class memoryclipboard final : public clipboardbackend {
 public:
  void settext(const widetext& text) override {
    ftext = text;
    fset = true;
  }
  bool gettext(widetext& text) override {
    if (!fset) return false;
    text = ftext;
    return true;
  }
  bool hastext() override { return fset; }

 private:
  widetext ftext;
  // Tells a copied empty text from nothing copied yet.
  bool fset = false;
};

memoryclipboard memory;
clipboardbackend* current = &memory;

}  // namespace

void setclipboardbackend(clipboardbackend* backend) { current = backend ? backend : &memory; }

void copytoclipboard(const widetext& text) { current->settext(text); }

bool pastefromclipboard(widetext& text) { return current->gettext(text); }

bool clipboardhastext() { return current->hastext(); }
