/*
 * Supplies the class table through which the loader fills tmainfo's fields and binds its button
 * handler by name, and the handler itself. The names in the table must match those in the stored
 * form definition, ASCII case aside. mainfo starts out null, so nothing may use it before the form
 * is created.
 */
#include "app/main.hpp"

#include "db/datasource.hpp"
#include "db/sqlquery.hpp"
#include "db/sqltransaction.hpp"
#include "gui/widgets/button.hpp"
#include "gui/widgets/dbstringgrid.hpp"
#include "gui/widgets/edit.hpp"
#include "mysql/mysqlconnection.hpp"

tmainfo* mainfo = nullptr;

namespace {
const classinfo* const mainfofieldclasses[] = {
    &tdbstringgrid::classinfo_,      &tmsemysqlconnection::classinfo_, &tmsedatasource::classinfo_,
    &tmsesqltransaction::classinfo_, &tmsesqlquery::classinfo_,        &tbutton::classinfo_,
    &tedit::classinfo_,
};
// Each number is a 1-based position in mainfofieldclasses, so reordering that array means
// renumbering here: q1's 5 selects tmsesqlquery.
const fieldinfo mainfofields[] = {
    field<&tmainfo::sg1>("sg1", 1),
    field<&tmainfo::tmsemysqlconnection1>("tmsemysqlconnection1", 2),
    field<&tmainfo::tmsedatasource1>("tmsedatasource1", 3),
    field<&tmainfo::tmsesqltransaction1>("tmsesqltransaction1", 4),
    field<&tmainfo::q1>("q1", 5),
    field<&tmainfo::tbutton1>("tbutton1", 6),
    field<&tmainfo::tedit1>("tedit1", 7),
};
const methodinfo mainfomethods[] = {method<&tmainfo::btnexec>("btnexec")};
}  // namespace

// Made by the application's createform only, never by name from a stream.
const classinfo tmainfo::classinfo_{"tmainfo",          &tmainform::classinfo_, {}, mainfofields,
                                    mainfofieldclasses, mainfomethods};

void tmainfo::btnexec(tobject* /*sender*/) {
  q1->setactive(true);
  // Reads the state back instead of assuming that the request took effect.
  tedit1->settext(q1->active() ? u"active true" : u"active false");
}
