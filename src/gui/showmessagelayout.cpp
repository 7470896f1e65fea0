/*
 * Splits a message into lines, wraps them if the widest exceeds the wrap width, and places the
 * text area and one button inside equal margins. layoutmessage drives the work: messagelines cuts
 * at line breaks, then wrapline handles each line in turn. The sizes come from the two fonts
 * passed in, and nothing is kept between calls.
 */
#include "gui/showmessagelayout.hpp"

#include <algorithm>

std::vector<widetext> messagelines(std::u16string_view text) {
  std::vector<widetext> lines;
  widetext line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  // Added even when empty, so empty text gives one empty line and a final break gives an empty
  // last line.
  lines.push_back(line);
  return lines;
}

std::vector<widetext> wrapline(std::u16string_view line, int width, const textmeasure& font) {
  std::vector<widetext> out;
  widetext current;
  size_t pos = 0;
  while (pos < line.size()) {
    // The next word with the blanks before it.
    size_t end = pos;
    while (end < line.size() && line[end] == u' ') ++end;
    while (end < line.size() && line[end] != u' ') ++end;
    const std::u16string_view piece = line.substr(pos, end - pos);
    widetext candidate = current + widetext(piece);
    if (font.textwidth(candidate) <= width) {
      current = std::move(candidate);
      pos = end;
      continue;
    }
    if (!current.empty()) {
      // The word starts the next line; the blanks at the break go.
      out.push_back(current);
      current.clear();
      while (pos < line.size() && line[pos] == u' ') ++pos;
      continue;
    }
    // A word that does not fit on a line of its own is broken where it must.
    size_t n = 1;
    while (pos + n < end && font.textwidth(line.substr(pos, n + 1)) <= width) ++n;
    out.emplace_back(line.substr(pos, n));
    // n is at least 1, so the loop advances even when one character is wider than width. The rest
    // of the word goes round again, and later words may join it.
    pos += n;
  }
  // An empty line still yields one empty entry, which keeps blank lines in a wrapped message.
  if (!current.empty() || out.empty()) out.push_back(current);
  return out;
}

messagelayout layoutmessage(std::u16string_view text, int minwidth, const textmeasure& messagefont,
                            const textmeasure& buttonfont, std::u16string_view buttoncaption) {
  messagelayout l;
  l.lines = messagelines(text);
  int textwidth = 0;
  for (const widetext& line : l.lines) textwidth = std::max(textwidth, messagefont.textwidth(line));
  if (textwidth > messagewrapwidth) {
    std::vector<widetext> wrapped;
    for (const widetext& line : l.lines) {
      std::vector<widetext> parts = wrapline(line, messagewrapwidth, messagefont);
      wrapped.insert(wrapped.end(), parts.begin(), parts.end());
    }
    l.lines = std::move(wrapped);
    textwidth = messagewrapwidth;
  }
  const int textheight = int(l.lines.size()) * messagefont.glyphheight;

  const int buttonheight = buttonfont.glyphheight + 6;
  const int buttonwidth = std::max(buttonfont.textwidth(buttoncaption) + 10, messagebuttonminwidth);
  const int rowwidth = buttonwidth;  // one button; more would stand 10 pixels apart
  const int areawidth = std::max({textwidth, rowwidth, minwidth});

  l.textrect = {messagemargin, messagemargin, areawidth, textheight};
  // With text 200 wide and 16 high and a button of 50 by 22, x is 10 + 150 / 2 = 85, y is 36 and
  // the client area becomes 220 by 68.
  l.buttonrect = {messagemargin + (areawidth - rowwidth) / 2, messagemargin + textheight + messagemargin,
                  buttonwidth, buttonheight};
  l.clientwidth = areawidth + 2 * messagemargin;
  l.clientheight = textheight + messagemargin + buttonheight + 2 * messagemargin;
  return l;
}
