/*
 * Gathers output in one static buffer that write, close and pending share, showing it whenever it
 * fills.
 */
#include "rtl/errorboxchannel.hpp"

#include <algorithm>
#include <cstring>

messageboxproc messageboxhook = nullptr;

namespace errorboxchannel {
namespace {

char buffer[buffersize + 1];
size_t count = 0;

void show() {
  buffer[count] = '\0';
  count = 0;
  if (messageboxhook) messageboxhook(buffer, "Error");
}

}  // namespace

void write(std::string_view text) {
  // Splits long text over several boxes: 3000 characters written to an empty buffer show two and
  // leave 952 waiting.
  while (!text.empty()) {
    const size_t n = std::min(buffersize - count, text.size());
    std::memcpy(buffer + count, text.data(), n);
    count += n;
    text.remove_prefix(n);
    if (count == buffersize) show();
  }
}

void close() {
  if (count > 0) show();
}

size_t pending() { return count; }

}  // namespace errorboxchannel
