#pragma once
// The stored definition of the main form: its readable description, the
// record encoded from it, and the record's registration.
#include <array>
#include <cstdint>

#include "classes/objectdata.hpp"
#include "classes/streambuilder.hpp"

// The form's own entries, in stored order (test programs with forms of their
// own reuse them, so that their windows stand where the main window does).
template <size_t capacity>
constexpr void describemainformentries(streamwriter<capacity>& s) {
  s.prop("bounds_x", 160);
  s.prop("bounds_y", 581);
  s.prop("bounds_cx", 371);
  s.prop("bounds_cy", 194);
  s.prop("container.frame.zoomwidthstep", 1);
  s.prop("container.frame.zoomheightstep", 1);
  s.prop("container.bounds", {0, 0, 371, 194});
  s.prop("moduleclassname", "tmainform");
}

// The three widgets with their entries, in stored order.
template <size_t capacity>
constexpr void describemainformwidgets(streamwriter<capacity>& s) {
  using streamvalue::ident;
  using streamvalue::set;
  s.component("tdbstringgrid", "sg1");
  s.prop("bounds_x", 16);
  s.prop("bounds_y", 16);
  s.prop("bounds_cx", 146);
  s.prop("bounds_cy", 82);
  s.prop("optionsgrid", set{{"og_rowinserting", "og_rowdeleting", "og_focuscellonenter",
                             "og_autofirstrow", "og_colchangeontabkey", "og_wrapcol",
                             "og_autopopup", "og_mousescrollcol"}});
  s.prop("fixcols.count", 1);
  s.name("fixcols.items").collectionbegin().item().prop("width", 15).end().end();
  s.prop("fixrows.count", 1);
  s.name("fixrows.items").collectionbegin().item().prop("height", 15).end().end();
  s.prop("datarowheight", 15);
  s.prop("reffontheight", 13);
  s.end().end();

  s.component("tbutton", "tbutton1");
  s.prop("taborder", 1);
  s.prop("bounds_x", 16);
  s.prop("bounds_y", 160);
  s.prop("bounds_cx", 146);
  s.prop("bounds_cy", 19);
  s.prop("state", set{{"as_localcaption", "as_localonexecute"}});
  s.prop("caption", "Set Query Active");
  s.prop("onexecute", ident{"btnexec"});
  s.end().end();

  s.component("tedit", "tedit1");
  s.prop("frame.dummy", 0);
  s.prop("taborder", 2);
  s.prop("bounds_x", 176);
  s.prop("bounds_y", 160);
  s.prop("bounds_cx", 172);
  s.prop("bounds_cy", 19);
  s.prop("reffontheight", 13);
  s.end().end();
}

// Every component of the main form with its entries in stored order.
template <size_t capacity>
constexpr void describemainform(streamwriter<capacity>& s) {
  using streamvalue::ident;
  s.signature();
  s.component("tmainfo", "mainfo");
  describemainformentries(s);
  s.end();
  describemainformwidgets(s);

  s.component("tmsemysqlconnection", "tmsemysqlconnection1");
  s.prop("Connected", true);
  s.prop("DatabaseName", "bramwit_quillmark");
  s.prop("Transaction", ident{"tmsesqltransaction1"});
  s.prop("UserName", "bramwit_quillmark");
  s.prop("left", 192);
  s.prop("top", 32);
  s.end().end();

  s.component("tmsedatasource", "tmsedatasource1");
  s.prop("DataSet", ident{"q1"});
  s.prop("Enabled", false);
  s.prop("left", 200);
  s.prop("top", 64);
  s.end().end();

  s.component("tmsesqltransaction", "tmsesqltransaction1");
  s.prop("Active", true);
  s.prop("Database", ident{"tmsemysqlconnection1"});
  s.prop("left", 200);
  s.prop("top", 136);
  s.end().end();

  s.component("tmsesqlquery", "q1");
  s.name("params").collectionbegin().end();
  s.name("SQL.data").listbegin().string("select * from smalltable;").end();
  s.name("IndexDefs").collectionbegin().end();
  s.prop("DataSource", ident{"tmsedatasource1"});
  s.prop("database", ident{"tmsemysqlconnection1"});
  s.prop("Transaction", ident{"tmsesqltransaction1"});
  s.name("FieldDefs").collectionbegin();
  s.item().prop("Name", "intcol").prop("DataType", ident{"ftInteger"});
  s.prop("Precision", -1).prop("Size", 0).end();
  s.item().prop("Name", "txtcol").prop("DataType", ident{"ftMemo"});
  s.prop("Precision", -1).prop("Size", 0).end();
  s.end();
  s.prop("left", 200);
  s.prop("top", 96);
  s.end().end();

  s.end();  // the form's children
}

inline constexpr size_t mainformstreamsize = 1414;

// The record: the stream's 32-bit little-endian length, then the stream.
extern const std::array<uint8_t, mainformstreamsize + 4> objdata;

// Registers objdata for tmainfo under an empty name; the last initialisation
// step of start-up.
void main_mfm_initialization();
