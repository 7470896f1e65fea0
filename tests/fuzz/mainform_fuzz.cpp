// Arbitrary bytes as the stored definition of the real main form, created as
// the program creates it. A read may fail only with the loader's own
// exceptions; the loaded steps, which run after a successful read, may also
// fail as the connection does when it finds no server.
#include <cstdlib>
#include <vector>

#include "aftereachrun.hpp"
#include "app/main.hpp"
#include "classes/modules.hpp"
#include "classes/objectdata.hpp"
#include "db/dberrors.hpp"
#include "gui/application.hpp"
#include "gui/memorywindowsystem.hpp"
#include "mysql/mysqlconnection.hpp"
#include "rtl/exceptions.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No server: a connect that the stored Connected asks for fails at once.
  ::setenv("MYSQL_UNIX_PORT", "/nonexistent/fenwright-fuzz.sock", 1);
  ::setenv("MYSQL_TCP_PORT", "1", 1);
  ::setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
  installmemorywindowsystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> record(4);
  for (int i = 0; i < 4; ++i) record[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
  record.insert(record.end(), data, data + size);
  freeobjectdatalist();
  registerobjectdata(record, tmainfo::classinfo_, "");

  try {
    application()->createform(mainfo);
    delete mainfo;  // takes itself out of the application
    mainfo = nullptr;
  } catch (const EReadError&) {
  } catch (const EClassNotFound&) {
  } catch (const EComponentError&) {
  } catch (const emysqlerror&) {
  } catch (const EDatabaseError&) {
  } catch (const Exception& e) {
    fuzzrun::fault("mainform_fuzz", e.classname(), e.message().c_str());
  }
  if (mainfo) fuzzrun::fault("mainform_fuzz", "mainfo", "still set after a failed creation");
  fuzzrun::aftereachrun("mainform_fuzz");
  return 0;
}
