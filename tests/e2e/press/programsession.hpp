#pragma once
// What the end-to-end fixtures of the program share, whichever build they
// start (the Linux one, or the Windows one under Wine): an X server, a
// database server and a work folder of the test's own, the program, what it
// copies to the clipboard and what it sends to the server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/failure/childprocess.hpp"
#include "e2e/press/privateserver.hpp"
#include "support/dbtest.hpp"
#include "support/xserver.hpp"

namespace fwtest {

// One statement the server received, as the general log names it.
using logentries = std::vector<dbtest::logentry>;

class programsession : public ::testing::Test {
 protected:
  const std::string& display() const { return fx->display(); }
  std::string x(const std::string& command) const { return xclient(display(), command); }

  // Makes the work folder, its name beginning with name, with the file of
  // the clipboard marker in it; sets workdir and stderrfile.
  void makeworkdir(const std::string& name);
  // Waits until the program has connected and started its transaction, and
  // notes the server thread of its connection.
  void waitforsession(const dbtest::generallog& mark);

  // Puts a text on the clipboard that no step of the program produces, then
  // runs the keys and waits until the program has copied something else.
  std::string copiedby(const std::string& keys);
  // The program's entries in the general log since the mark: at least
  // atleast of them, and then whatever it sent until settled().
  logentries entriessince(const dbtest::generallog& mark, size_t atleast) const;
  // Waits for a positive marker after which whatever the program still does
  // for the input it was given would have shown. Here: a marker statement
  // through the administrator's connection, seen in the general log behind
  // what came before it. A fixture that can ask the program itself does so.
  virtual void settled() const;
  // The entries of one press that opens the query and closes it again.
  logentries exchange() const;

  std::unique_ptr<xserver> fx;
  std::unique_ptr<privateserver> db;
  std::unique_ptr<childprocess> program;
  std::string workdir;  // settings, standard error, the clipboard marker
  std::string stderrfile;
  long thread = 0;
};

std::string readfile(const std::string& path);

}  // namespace fwtest
