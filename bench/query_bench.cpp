// One press of "Set Query Active" as the data-set layer makes it (prepare,
// index information, run, fetch every row, self-close) over tables like
// smalltable with 1, 10,000 and 1,000,000 rows of 100 bytes of text, against
// a floor: a plain program that makes exactly the same client calls and
// keeps the rows in one reserved arena, each row's int, length and text
// bytes back to back, with nothing else.
//
// Each press is measured alone: wall time and the process's CPU time on
// presses timed as the program meets them, and the peak of resident memory
// above what the process held before on presses of their own that start
// with the freed memory given back. The floor's and the system's presses
// alternate, so that a slower or faster stretch of a shared machine falls on
// both; every figure is the median.
//
// Needs the private server: run it through bench/query_bench.sh.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "db/datalink.hpp"
#include "db/datasource.hpp"
#include "db/sqlquery.hpp"
#include "db/sqltransaction.hpp"
#include "mysql/mysqlconnection.hpp"
#include "mysql/mysqldynlib.hpp"

namespace {

constexpr long long textlength = 100;
constexpr size_t payloadperrow = sizeof(int32_t) + textlength;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "query_bench: %s\n", what.c_str());
  std::exit(2);
}

std::string tablename(long long rows) { return "bench_" + std::to_string(rows); }

// ---- memory ------------------------------------------------------------------------

// A figure of /proc/self/status in bytes ("VmRSS:", "VmHWM:").
size_t statusbytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t keylength = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, keylength, key) == 0)
      return std::strtoull(line.c_str() + keylength, nullptr, 10) * 1024;
  fail(std::string("no ") + key + " in /proc/self/status");
}

// Sets the process's peak resident size back to its present size.
void resetpeak() {
  const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0 || write(fd, "5", 1) != 1) fail("cannot reset the peak resident size");
  close(fd);
}

struct pressfigures {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds of the whole process
  double peak = 0;  // bytes of resident memory above the start of the press
};

// A press is timed as the program meets it, on the heap as the presses
// before it left it. Its memory is measured on presses of their own, after
// what earlier presses freed has gone back to the system, so that the peak
// is the press's own.
enum class measuring { time, memory };

template <class Press>
pressfigures measure(Press press, measuring what) {
  if (what == measuring::memory) malloc_trim(0);
  resetpeak();
  const size_t before = statusbytes("VmRSS:");
  const double wall0 = bench::wallnow(), cpu0 = bench::cpunow();
  press();
  const double cpu1 = bench::cpunow(), wall1 = bench::wallnow();
  const size_t peak = statusbytes("VmHWM:");
  return {wall1 - wall0, cpu1 - cpu0, peak > before ? double(peak - before) : 0.0};
}

// ---- the server and its tables ------------------------------------------------------

void run(MYSQL* h, const std::string& sql) {
  if (mysqlapi.mysql_real_query(h, sql.data(), sql.size()) != 0)
    fail(std::string("setup failed: ") + mysqlapi.mysql_error(h) + "\n" + sql);
  if (MYSQL_RES* r = mysqlapi.mysql_store_result(h)) mysqlapi.mysql_free_result(r);
}

long long count(MYSQL* h, const std::string& table) {
  const std::string sql = "select count(*) from " + table;
  if (mysqlapi.mysql_real_query(h, sql.data(), sql.size()) != 0) return -1;
  MYSQL_RES* r = mysqlapi.mysql_store_result(h);
  if (!r) return -1;
  MYSQL_ROW row = mysqlapi.mysql_fetch_row(r);
  const long long n = row && row[0] ? std::atoll(row[0]) : -1;
  mysqlapi.mysql_free_result(r);
  return n;
}

// The connection and transaction of the main form, set up as its stored
// definition sets them.
struct environment {
  tcomponent form{nullptr};
  tmsemysqlconnection* conn = new tmsemysqlconnection(&form);
  tmsesqltransaction* trans = new tmsesqltransaction(&form);

  environment() {
    conn->setname("tmsemysqlconnection1");
    conn->setHostName("localhost");
    conn->setUserName(bench::env("FENWRIGHT_TEST_DB_USER"));
    conn->setPassword(bench::env("FENWRIGHT_TEST_DB_PASSWORD"));
    conn->setDatabaseName(utf8towide(bench::env("FENWRIGHT_TEST_DB_NAME")));
    trans->setname("tmsesqltransaction1");
    trans->setDatabase(conn);
    conn->setTransaction(trans);
    conn->setConnected(true);
  }

  void maketable(long long rows) {
    MYSQL* h = conn->handle();
    const std::string t = tablename(rows);
    if (count(h, t) == rows) return;
    run(h, "drop table if exists " + t);
    run(h, "create table " + t + " (intcol int primary key, txtcol text)");
    // 8 digits, 90 letters and 2 more: 100 bytes per value.
    run(h, "insert into " + t + " select seq, concat(lpad(seq, 8, '0'), repeat('abcdefghij', 9), "
           "'xx') from seq_1_to_" + std::to_string(rows));
  }
};

// ---- the system: a query whose own data source closes it again ----------------------

// Hears the browse state, which the query reaches with all its rows fetched
// just before its self-close releases them.
class rowcounter : public TDatalink {
 public:
  long long rows = -1;

 protected:
  void dataevent(TDataEvent event, intptr_t info) override {
    if (event == deUpdateState && dataset() && dataset()->state() == dsBrowse)
      rows = dataset()->recordcount();
    TDatalink::dataevent(event, info);
  }
};

class systempress {
 public:
  systempress(environment& e, long long rows) {
    counter.setdatasource(&source);
    query.setname("q1");
    query.SQL().add(utf8towide("select * from " + tablename(rows) + ";"));
    query.setTransaction(e.trans);
    query.setdatabase(e.conn);
    query.setDataSource(&source);
    source.setdataset(&query);
  }
  ~systempress() { counter.setdatasource(nullptr); }

  long long press() {
    counter.rows = -1;
    query.setactive(true);
    if (query.active()) fail("the query did not close itself");
    return counter.rows;
  }

 private:
  TDatasource source{nullptr};
  rowcounter counter;
  tmsesqlquery query{nullptr};
};

// ---- the floor: the same client calls, rows in one compact arena ---------------------

// Rows as the floor keeps them: int32, uint32 length (nulltext for a null
// text), then the text bytes. The arena is reserved for the rows the table
// is known to hold, so it is never moved or copied; its pages are touched
// only as rows arrive.
class rowarena {
 public:
  static constexpr uint32_t nulltext = UINT32_MAX;

  explicit rowarena(size_t reserve) : fcapacity(reserve) {
    fbytes.reset(static_cast<char*>(std::malloc(fcapacity ? fcapacity : 1)));
    if (!fbytes) fail("out of memory");
  }

  // Room for one row with length text bytes; returns where the text goes.
  char* add(int32_t id, uint32_t length) {
    const size_t textbytes = length == nulltext ? 0 : length;
    if (fsize + 8 + textbytes > fcapacity) fail("the floor's arena is too small");
    char* row = fbytes.get() + fsize;
    std::memcpy(row, &id, 4);
    std::memcpy(row + 4, &length, 4);
    fsize += 8 + textbytes;
    ++frows;
    return row + 8;
  }
  long long rows() const { return frows; }

 private:
  struct freer {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, freer> fbytes;
  size_t fcapacity;
  size_t fsize = 0;
  long long frows = 0;
};

MYSQL_STMT* prepared(MYSQL* h, const std::string& sql, MYSQL_RES*& metadata) {
  MYSQL_STMT* s = mysqlapi.mysql_stmt_init(h);
  if (!s || mysqlapi.mysql_stmt_prepare(s, sql.data(), sql.size()) != 0)
    fail("floor: prepare failed: " + sql);
  metadata = mysqlapi.mysql_stmt_result_metadata(s);
  if (metadata) mysqlapi.mysql_num_fields(metadata);
  return s;
}

// Runs the statement and describes its result as the system does.
void execute(MYSQL* h, MYSQL_STMT* s, unsigned int columns) {
  mysqlapi.mysql_stmt_free_result(s);
  if (mysqlapi.mysql_stmt_bind_param(s, nullptr) != 0 || mysqlapi.mysql_stmt_execute(s) != 0)
    fail("floor: execute failed");
  volatile my_ulonglong affected = mysqlapi.mysql_stmt_affected_rows(s);
  volatile my_ulonglong insertid = mysqlapi.mysql_stmt_insert_id(s);
  (void)affected;
  (void)insertid;
  MY_CHARSET_INFO cs{};
  mysqlapi.mysql_get_character_set_info(h, &cs);
  MYSQL_RES* m = mysqlapi.mysql_stmt_result_metadata(s);
  for (unsigned int c = 0; c < columns; ++c) mysqlapi.mysql_fetch_field_direct(m, c);
  mysqlapi.mysql_free_result(m);
}

// The index information: read whole, its key names kept.
void floorindexinfo(MYSQL* h, const std::string& table) {
  MYSQL_RES* m = nullptr;
  MYSQL_STMT* s = prepared(h, "show index from " + table, m);
  const unsigned int columns = mysqlapi.mysql_num_fields(m);
  execute(h, s, columns);
  constexpr unsigned long buffersize = 512;
  std::vector<MYSQL_BIND> binds(columns);
  // The fetch fills what is read; nothing needs zeroing first.
  const auto buffers = std::make_unique_for_overwrite<char[]>(columns * buffersize);
  std::vector<unsigned long> lengths(columns);
  std::vector<my_bool> nulls(columns);
  for (unsigned int c = 0; c < columns; ++c) {
    binds[c].buffer_type = MYSQL_TYPE_VAR_STRING;
    binds[c].buffer = buffers.get() + c * buffersize;
    binds[c].buffer_length = buffersize;
    binds[c].length = &lengths[c];
    binds[c].is_null = &nulls[c];
  }
  if (mysqlapi.mysql_stmt_bind_result(s, binds.data()) != 0) fail("floor: bind failed");
  std::vector<std::string> keys;
  while (mysqlapi.mysql_stmt_fetch(s) != MYSQL_NO_DATA)
    keys.emplace_back(buffers.get() + 2 * buffersize, lengths[2]);
  mysqlapi.mysql_stmt_free_result(s);
  mysqlapi.mysql_stmt_close(s);
  mysqlapi.mysql_free_result(m);
}

long long floorpress(MYSQL* h, long long rows) {
  const std::string table = tablename(rows);
  MYSQL_RES* metadata = nullptr;
  MYSQL_STMT* s = prepared(h, "select * from " + table, metadata);
  floorindexinfo(h, table);
  execute(h, s, 2);

  MYSQL_BIND binds[2]{};
  int32_t id = 0;
  unsigned long lengths[2]{};
  my_bool nulls[2]{};
  binds[0].buffer_type = MYSQL_TYPE_LONG;
  binds[0].buffer = &id;
  binds[0].buffer_length = 4;
  binds[1].buffer_type = MYSQL_TYPE_BLOB;
  for (int c = 0; c < 2; ++c) {
    binds[c].length = &lengths[c];
    binds[c].is_null = &nulls[c];
  }
  if (mysqlapi.mysql_stmt_bind_result(s, binds) != 0) fail("floor: bind failed");
  rowarena arena(static_cast<size_t>(rows) * (8 + textlength));
  for (;;) {
    const int r = mysqlapi.mysql_stmt_fetch(s);
    if (r == MYSQL_NO_DATA) break;
    if (r != 0 && r != MYSQL_DATA_TRUNCATED) fail("floor: fetch failed");
    const uint32_t length = nulls[1] ? rowarena::nulltext : static_cast<uint32_t>(lengths[1]);
    char* text = arena.add(id, length);
    if (length != rowarena::nulltext && length > 0) {
      binds[1].buffer = text;
      binds[1].buffer_length = length;
      if (mysqlapi.mysql_stmt_fetch_column(s, &binds[1], 1, 0) != 0) fail("floor: fetch failed");
      binds[1].buffer = nullptr;
      binds[1].buffer_length = 0;
    }
  }
  mysqlapi.mysql_stmt_free_result(s);
  mysqlapi.mysql_stmt_close(s);
  mysqlapi.mysql_free_result(metadata);
  return arena.rows();
}

// ---- the run ------------------------------------------------------------------------

struct series {
  std::vector<double> wall, cpu, peak;
};

struct rowcountresult {
  long long rows;
  int presses;
  series floor, system;
};

rowcountresult measurerows(environment& e, long long rows, int presses) {
  rowcountresult result{rows, presses, {}, {}};
  systempress sys(e, rows);
  MYSQL* h = e.conn->handle();
  auto floorrun = [&] { return floorpress(h, rows); };
  auto systemrun = [&] { return sys.press(); };
  auto run = [&](bool floor, measuring what) {
    long long fetched = 0;
    const pressfigures f =
        measure([&] { fetched = floor ? floorrun() : systemrun(); }, what);
    if (fetched != rows)
      fail(std::string(floor ? "the floor" : "the system") + " fetched " +
           std::to_string(fetched) + " of " + std::to_string(rows) + " rows");
    series& s = floor ? result.floor : result.system;
    if (what == measuring::time) {
      s.wall.push_back(f.wall);
      s.cpu.push_back(f.cpu);
    } else {
      s.peak.push_back(f.peak);
    }
  };
  // One press each first: the server's caches and the client's code warm up.
  measure(floorrun, measuring::time);
  measure(systemrun, measuring::time);
  for (measuring what : {measuring::time, measuring::memory}) {
    // The peak varies little from press to press.
    const int n = what == measuring::time ? presses : rows >= 1000000 ? 5 : 11;
    for (int i = 0; i < n; ++i) {
      run(i % 2 == 0, what);
      run(i % 2 != 0, what);
    }
  }
  return result;
}

// More presses where they are short: a press of a few rows lasts well under
// a millisecond, and its median settles only over presses spread across some
// seconds of a shared machine's ups and downs.
int pressesfor(long long rows) { return rows <= 1 ? 1001 : rows <= 10000 ? 101 : 11; }

void printrow(const rowcountresult& r) {
  const double payload = double(r.rows) * payloadperrow;
  const double fw = bench::median(r.floor.wall) * 1e3, sw = bench::median(r.system.wall) * 1e3;
  const double fc = bench::median(r.floor.cpu) * 1e3, sc = bench::median(r.system.cpu) * 1e3;
  const double fm = bench::median(r.floor.peak) / payload,
               sm = bench::median(r.system.peak) / payload;
  std::printf("%9lld %7d | %10.3f %10.3f %6.3f | %10.3f %10.3f %6.3f | %9.3f %9.3f %6.3f\n", r.rows,
              r.presses, fw, sw, sw / fw, fc, sc, sc / fc, fm, sm, sm / fm);
}

}  // namespace

// For a profiler (callgrind, perf): "--only system|floor PRESSES ROWS" makes
// only that side's presses, untimed, and prints nothing.
int profile(environment& e, const std::string& side, int presses, long long rows) {
  e.maketable(rows);
  e.trans->setActive(true);
  systempress sys(e, rows);
  for (int i = 0; i < presses; ++i) {
    const long long fetched = side == "floor" ? floorpress(e.conn->handle(), rows) : sys.press();
    if (fetched != rows) fail(side + " fetched " + std::to_string(fetched) + " rows");
  }
  return 0;
}

int main(int argc, char** argv) {
  if (bench::env("FENWRIGHT_TEST_DB_SOCKET").empty())
    fail("needs the private server: run bench/query_bench.sh");
  if (argc == 5 && std::string(argv[1]) == "--only") {
    environment e;
    return profile(e, argv[2], std::atoi(argv[3]), std::atoll(argv[4]));
  }
  // The row counts to run, 1 10000 1000000 when none are given.
  std::vector<long long> rowcounts;
  for (int i = 1; i < argc; ++i) rowcounts.push_back(std::atoll(argv[i]));
  if (rowcounts.empty()) rowcounts = {1, 10000, 1000000};

  environment e;
  for (long long n : rowcounts) e.maketable(n);
  e.trans->setActive(true);

  std::vector<rowcountresult> results;
  for (long long n : rowcounts) results.push_back(measurerows(e, n, pressesfor(n)));

  std::printf("\nOne press against the floor (medians; ratio = system / floor)\n");
  std::printf("%17s | %-28s | %-28s | %s\n", "", "wall ms", "cpu ms", "peak rss / payload");
  std::printf("%9s %7s | %10s %10s %6s | %10s %10s %6s | %9s %9s %6s\n", "rows", "presses",
              "floor", "system", "ratio", "floor", "system", "ratio", "floor", "system", "ratio");
  for (const rowcountresult& r : results) printrow(r);

  std::printf("\nTargets\n");
  bench::targets t;
  for (const rowcountresult& r : results) {
    const std::string rows = std::to_string(r.rows) + " rows";
    // Many rows are mostly the rows' own work (each made a record), which
    // has a little more room in CPU time than the fixed cost of a press.
    t.check("wall time, system / floor, " + rows,
            bench::median(r.system.wall) / bench::median(r.floor.wall), 1.05);
    t.check("cpu time, system / floor, " + rows,
            bench::median(r.system.cpu) / bench::median(r.floor.cpu),
            r.rows >= 10000 ? 1.25 : 1.20);
    if (r.rows >= 1000000)
      t.check("peak resident memory / payload, " + rows,
              bench::median(r.system.peak) / (double(r.rows) * payloadperrow), 1.25);
  }
  return t.exitstatus();
}
