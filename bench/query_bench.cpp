// One open of the stored query's kind (prepare, index information, run, fetch
// every row, self-close) over tables like smalltable with 1, 10,000 and
// 1,000,000 rows of about 100 bytes of text, against a floor: a plain program
// that makes exactly the same client calls and keeps the rows in plain
// vectors, with no data-set layer. Prints the time ratio per row count and
// the memory the open holds per row at its peak.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/datasource.hpp"
#include "db/sqlquery.hpp"
#include "db/sqltransaction.hpp"
#include "mysql/mysqlconnection.hpp"
#include "mysql/mysqldynlib.hpp"

namespace {

constexpr int64_t rowcounts[] = {1, 10000, 1000000};
constexpr size_t textlength = 100;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string tablename(int64_t rows) { return "bench_" + std::to_string(rows); }

// ---- memory --------------------------------------------------------------------

size_t heapinuse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

size_t resident() {
  long pages = 0, residentpages = 0;
  std::ifstream("/proc/self/statm") >> pages >> residentpages;
  return static_cast<size_t>(residentpages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

struct memorymark {
  size_t heap = heapinuse();
  size_t rss = resident();
};

struct peak {
  size_t heap = 0;
  size_t rss = 0;
  int64_t rows = 0;
  size_t payload = 0;
};

// ---- the system: a query whose own data source closes it again ----------------

struct environment {
  std::unique_ptr<tcomponent> form;
  tmsemysqlconnection* conn = nullptr;
  tmsesqltransaction* trans = nullptr;
  bool ok = false;
};
environment* sharedenv = nullptr;

void run(MYSQL* h, const std::string& sql) {
  if (mysqlapi.mysql_real_query(h, sql.data(), sql.size()) != 0) {
    std::fprintf(stderr, "setup failed: %s\n%s\n", mysqlapi.mysql_error(h), sql.c_str());
    std::exit(1);
  }
  if (MYSQL_RES* r = mysqlapi.mysql_store_result(h)) mysqlapi.mysql_free_result(r);
}

int64_t count(MYSQL* h, const std::string& table) {
  const std::string sql = "select count(*) from " + table;
  if (mysqlapi.mysql_real_query(h, sql.data(), sql.size()) != 0) return -1;
  MYSQL_RES* r = mysqlapi.mysql_store_result(h);
  if (!r) return -1;
  MYSQL_ROW row = mysqlapi.mysql_fetch_row(r);
  const int64_t n = row && row[0] ? std::atoll(row[0]) : -1;
  mysqlapi.mysql_free_result(r);
  return n;
}

bool setup() {
  if (env("FENWRIGHT_TEST_DB_SOCKET").empty()) {
    std::fprintf(stderr, "query_bench needs the private server: run bench/query_bench.sh\n");
    return false;
  }
  static environment e;
  e.form = std::make_unique<tcomponent>(nullptr);
  e.conn = new tmsemysqlconnection(e.form.get());
  e.conn->setname("tmsemysqlconnection1");
  e.conn->setHostName("localhost");
  e.conn->setUserName(env("FENWRIGHT_TEST_DB_USER"));
  e.conn->setPassword(env("FENWRIGHT_TEST_DB_PASSWORD"));
  e.conn->setDatabaseName(utf8towide(env("FENWRIGHT_TEST_DB_NAME")));
  e.trans = new tmsesqltransaction(e.form.get());
  e.trans->setname("tmsesqltransaction1");
  e.trans->setDatabase(e.conn);
  e.conn->setTransaction(e.trans);
  e.conn->setConnected(true);
  MYSQL* h = e.conn->handle();
  for (int64_t n : rowcounts) {
    const std::string t = tablename(n);
    if (count(h, t) == n) continue;
    run(h, "drop table if exists " + t);
    run(h, "create table " + t + " (intcol int primary key, txtcol text)");
    // 8 digits, 90 letters and 2 more: 100 bytes per value.
    run(h, "insert into " + t + " select seq, concat(lpad(seq, 8, '0'), repeat('abcdefghij', 9), "
           "'xx') from seq_1_to_" + std::to_string(n));
  }
  e.trans->setActive(true);
  e.ok = true;
  sharedenv = &e;
  return true;
}

// Seen by a link registered ahead of the query's own: the moment all rows
// are in and the self-close has not yet run.
class peakprobe : public TDatalink {
 public:
  peak* target = nullptr;
  memorymark base;

 protected:
  void dataevent(TDataEvent event, intptr_t info) override {
    if (target && event == deUpdateState && dataset() && dataset()->state() == dsBrowse) {
      auto* q = static_cast<tmsebufdataset*>(dataset());
      target->heap = heapinuse() - base.heap;
      target->rss = resident() - base.rss;
      target->rows = q->recordcount();
    }
    TDatalink::dataevent(event, info);
  }
};

struct results {
  std::map<int64_t, double> floorbest, systembest;
  std::map<int64_t, peak> floorpeak, systempeak;
};
results measured;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_system(benchmark::State& state) {
  const int64_t n = state.range(0);
  TDatasource source(nullptr);
  peakprobe probe;
  probe.setdatasource(&source);
  tmsesqlquery q(nullptr);
  q.setname("q1");
  q.SQL().add(utf8towide("select * from " + tablename(n) + ";"));
  q.setTransaction(sharedenv->trans);
  q.setdatabase(sharedenv->conn);
  q.setDataSource(&source);
  source.setdataset(&q);
  bool first = true;
  double best = 1e100;
  for (auto _ : state) {
    peak p;
    if (first) {
      malloc_trim(0);
      probe.base = memorymark{};
      probe.target = &p;
    }
    const auto start = std::chrono::steady_clock::now();
    q.setactive(true);
    best = std::min(best, seconds(start));
    if (first) {
      p.payload = static_cast<size_t>(n) * (sizeof(int32_t) + textlength);
      measured.systempeak[n] = p;
      probe.target = nullptr;
      first = false;
    }
    if (q.active()) state.SkipWithError("the query did not close itself");
  }
  measured.systembest[n] = best;
  state.counters["rows"] = static_cast<double>(n);
  probe.setdatasource(nullptr);
}

// ---- the floor: the same client calls, rows kept in plain vectors -------------

struct floorrow {
  int32_t intcol;
  bool null;
  std::string txtcol;
};

MYSQL_STMT* prepared(MYSQL* h, const std::string& sql, MYSQL_RES*& metadata) {
  MYSQL_STMT* s = mysqlapi.mysql_stmt_init(h);
  if (!s || mysqlapi.mysql_stmt_prepare(s, sql.data(), sql.size()) != 0) std::abort();
  metadata = mysqlapi.mysql_stmt_result_metadata(s);
  if (metadata) mysqlapi.mysql_num_fields(metadata);
  return s;
}

void execute(MYSQL* h, MYSQL_STMT* s, unsigned int columns) {
  mysqlapi.mysql_stmt_free_result(s);
  if (mysqlapi.mysql_stmt_bind_param(s, nullptr) != 0 || mysqlapi.mysql_stmt_execute(s) != 0)
    std::abort();
  benchmark::DoNotOptimize(mysqlapi.mysql_stmt_affected_rows(s));
  benchmark::DoNotOptimize(mysqlapi.mysql_stmt_insert_id(s));
  MY_CHARSET_INFO cs{};
  mysqlapi.mysql_get_character_set_info(h, &cs);
  MYSQL_RES* m = mysqlapi.mysql_stmt_result_metadata(s);
  for (unsigned int c = 0; c < columns; ++c)
    benchmark::DoNotOptimize(mysqlapi.mysql_fetch_field_direct(m, c));
  mysqlapi.mysql_free_result(m);
}

void flooropen(MYSQL* h, const std::string& table, peak* p, const memorymark& base) {
  MYSQL_RES* m1 = nullptr;
  MYSQL_RES* m2 = nullptr;
  MYSQL_STMT* s1 = prepared(h, "select * from " + table, m1);
  {
    MYSQL_STMT* s2 = prepared(h, "show index from " + table, m2);
    const unsigned int columns = mysqlapi.mysql_num_fields(m2);
    execute(h, s2, columns);
    std::vector<MYSQL_BIND> binds(columns);
    std::vector<std::string> buffers(columns, std::string(512, '\0'));
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns);
    for (unsigned int c = 0; c < columns; ++c) {
      binds[c].buffer_type = MYSQL_TYPE_VAR_STRING;
      binds[c].buffer = buffers[c].data();
      binds[c].buffer_length = buffers[c].size();
      binds[c].length = &lengths[c];
      binds[c].is_null = &nulls[c];
    }
    if (mysqlapi.mysql_stmt_bind_result(s2, binds.data()) != 0) std::abort();
    std::vector<std::string> keys;
    while (mysqlapi.mysql_stmt_fetch(s2) != MYSQL_NO_DATA) keys.push_back(buffers[2]);
    mysqlapi.mysql_stmt_free_result(s2);
    mysqlapi.mysql_stmt_close(s2);
    mysqlapi.mysql_free_result(m2);
  }
  execute(h, s1, 2);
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
  if (mysqlapi.mysql_stmt_bind_result(s1, binds) != 0) std::abort();
  std::vector<floorrow> rows;
  for (;;) {
    const int r = mysqlapi.mysql_stmt_fetch(s1);
    if (r == MYSQL_NO_DATA) break;
    if (r != 0 && r != MYSQL_DATA_TRUNCATED) std::abort();
    floorrow row{id, nulls[1] != 0, {}};
    if (!row.null && lengths[1] > 0) {
      row.txtcol.resize(lengths[1]);
      binds[1].buffer = row.txtcol.data();
      binds[1].buffer_length = lengths[1];
      if (mysqlapi.mysql_stmt_fetch_column(s1, &binds[1], 1, 0) != 0) std::abort();
      binds[1].buffer = nullptr;
      binds[1].buffer_length = 0;
    }
    rows.push_back(std::move(row));
  }
  mysqlapi.mysql_stmt_free_result(s1);
  if (p) {
    p->heap = heapinuse() - base.heap;
    p->rss = resident() - base.rss;
    p->rows = static_cast<int64_t>(rows.size());
  }
  mysqlapi.mysql_stmt_close(s1);
  mysqlapi.mysql_free_result(m1);
}

void BM_floor(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string table = tablename(n);
  bool first = true;
  double best = 1e100;
  for (auto _ : state) {
    peak p;
    memorymark base;
    if (first) {
      malloc_trim(0);
      base = memorymark{};
    }
    const auto start = std::chrono::steady_clock::now();
    flooropen(sharedenv->conn->handle(), table, first ? &p : nullptr, base);
    best = std::min(best, seconds(start));
    if (first) {
      p.payload = static_cast<size_t>(n) * (sizeof(int32_t) + textlength);
      measured.floorpeak[n] = p;
      first = false;
    }
  }
  measured.floorbest[n] = best;
  state.counters["rows"] = static_cast<double>(n);
}

void registerall() {
  for (int64_t n : rowcounts) {
    auto* f = benchmark::RegisterBenchmark(("floor/" + std::to_string(n)).c_str(), BM_floor);
    auto* s = benchmark::RegisterBenchmark(("system/" + std::to_string(n)).c_str(), BM_system);
    for (auto* b : {f, s}) {
      b->Arg(n)->Unit(benchmark::kMillisecond);
      if (n >= 1000000) b->Iterations(5);
    }
  }
}

void report() {
  std::printf("\n%10s %12s %12s %8s %8s | %12s %12s %12s %12s %12s\n", "rows", "floor ms",
              "system ms", "ratio", "target", "payload B/r", "sys heap B/r", "sys rss B/r",
              "flr heap B/r", "rss/payload");
  for (int64_t n : rowcounts) {
    const double f = measured.floorbest[n] * 1e3;
    const double s = measured.systembest[n] * 1e3;
    const peak& sp = measured.systempeak[n];
    const peak& fp = measured.floorpeak[n];
    const double rows = static_cast<double>(std::max<int64_t>(sp.rows, 1));
    const char* target = n == 1 ? "1.10" : n == 1000000 ? "1.30" : "-";
    std::printf("%10lld %12.3f %12.3f %8.3f %8s | %12.1f %12.1f %12.1f %12.1f %12.2f\n",
                static_cast<long long>(n), f, s, s / f, target, sp.payload / rows, sp.heap / rows,
                sp.rss / rows, fp.heap / rows, sp.payload ? double(sp.rss) / sp.payload : 0.0);
    if (sp.rows != n) std::printf("  (the system held %lld rows)\n", static_cast<long long>(sp.rows));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!setup()) return 1;
  registerall();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  report();
  benchmark::Shutdown();
  sharedenv->form.reset();
  return 0;
}
