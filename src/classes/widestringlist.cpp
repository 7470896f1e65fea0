/*
 * Keeps a list of wide-text lines and reports edits through changed(). Edits go through
 * notechange, which calls changed() at once or, while an update is open, sets a flag that the
 * outermost endupdate turns into a single call. Replacing the whole text and reading from a stream
 * both wrap their clear and adds in such an update.
 */
#include "classes/widestringlist.hpp"

#include "classes/reader.hpp"

const classinfo twidestringlist::classinfo_{"twidestringlist", &tpersistent::classinfo_};

void twidestringlist::add(widetext line) {
  flines.push_back(std::move(line));
  notechange();
}

void twidestringlist::clear() {
  if (flines.empty()) return;
  flines.clear();
  notechange();
}

widetext twidestringlist::text() const {
  widetext out;
  for (size_t i = 0; i < flines.size(); ++i) {
    if (i) out += u"\r\n";
    out += flines[i];
  }
  return out;
}

void twidestringlist::settext(std::u16string_view text) {
  beginupdate();
  clear();
  size_t start = 0;
  // A break at the very end adds no empty line, but one in the middle does: "a\r\n\r\nb" gives
  // "a", "" and "b", while "a\r\n" gives only "a".
  while (start <= text.size() && !text.empty()) {
    size_t cut = text.find_first_of(u"\r\n", start);
    if (cut == std::u16string_view::npos) {
      if (start < text.size()) add(widetext(text.substr(start)));
      break;
    }
    add(widetext(text.substr(start, cut - start)));
    start = cut + (text[cut] == u'\r' && cut + 1 < text.size() && text[cut + 1] == u'\n' ? 2 : 1);
  }
  endupdate();
}

void twidestringlist::notechange() {
  if (fupdatecount > 0) fchangedinupdate = true;
  else changed();
}

void twidestringlist::endupdate() {
  if (fupdatecount > 0 && --fupdatecount == 0 && fchangedinupdate) {
    // Reset before the call, so that an update opened inside changed() does not report this change
    // again.
    fchangedinupdate = false;
    changed();
  }
}

void twidestringlist::readdata(treader& reader) {
  beginupdate();
  // Ends the update even when the reader throws, as a count left above zero would hold back later
  // notifications. Destructors are noexcept by default, so noexcept(false) is needed to let an
  // exception from changed() out.
  struct ender {
    twidestringlist& list;
    ~ender() noexcept(false) { list.endupdate(); }
  } end{*this};
  clear();
  reader.readlistbegin();
  while (!reader.endoflist()) {
    // An integer element stands for an empty line.
    if (reader.nextvalue() == sv_int8) {
      reader.readinteger();
      add({});
    } else {
      add(reader.readwidestring());
    }
  }
  reader.readlistend();
}

void twidestringlist::defineproperties(tfiler& filer) {
  tpersistent::defineproperties(filer);
  filer.defineproperty("data", [this](treader& reader) { readdata(reader); });
}
