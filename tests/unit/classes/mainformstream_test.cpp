// The main form's stored definition, decoded back into its entries.
#include <gtest/gtest.h>

#include <string>

#include "app/main_mfm.hpp"
#include "classes/objectreader.hpp"
#include "classes/stream.hpp"

namespace {

// The description is encoded during compilation, so one that cannot be evaluated as a constant
// expression breaks the build rather than a test. All three tests read this one constant: its
// size, its decoded text and its outermost bytes.
constexpr auto mainform = encodestream<[](auto& s) { describemainform(s); }>();

// One line per header and per entry: "<class> <name>" and "<entry> <value>".
class dumper {
 public:
  // Only a reference to the reader is kept, so the reader must outlive the dumper and must already
  // stand at a component header when component() is called.
  explicit dumper(tbinaryobjectreader& r) : fr(r) {}

  // Consumes exactly one value: first its code, then the payload that code calls for. Lists and
  // collections call back into this method for their elements. The bytes 03 A0 00, for example,
  // come out as "int16 160".
  std::string value() {
    valuety code = fr.readvalue();
    switch (code) {
      case sv_int8: return "int8 " + std::to_string(fr.readint8());
      case sv_int16: return "int16 " + std::to_string(fr.readint16());
      // Strings are quoted and identifiers are not, so the dump shows which code was stored:
      // 'tmainform' is a string, btnexec an identifier.
      case sv_string: return "'" + fr.readstr() + "'";
      case sv_ident: return fr.readstr();
      case sv_true: return "true";
      case sv_false: return "false";
      case sv_set: {
        std::string out = "[";
        // A set has no element codes. Its names follow one another until an empty one, which the
        // loop condition reads and drops. A size above 1 means a name already follows the bracket,
        // so a comma is due.
        for (std::string m; !(m = fr.readstr()).empty();) out += (out.size() > 1 ? "," : "") + m;
        return out + "]";
      }
      case sv_list: {
        std::string out = "(";
        while (fr.nextvalue() != sv_null) out += (out.size() > 1 ? ", " : "") + value();
        // nextvalue() only looks at the end marker. It has to be consumed here, or the enclosing
        // loop would take it for its own end.
        fr.readvalue();
        return out + ")";
      }
      case sv_collection: {
        std::string out = "<";
        while (fr.nextvalue() != sv_null) {
          // Each item must open with a list code. An order value in front of an item would be
          // reported here, and decoding would go on because the expectation is not fatal.
          EXPECT_EQ(fr.readvalue(), sv_list);
          out += "{";
          while (fr.nextvalue() != sv_null) {
            // The name gets its own statement because C++ does not fix the order in which the
            // operands of + are evaluated. If value() ran first, it would take the name's bytes
            // for a value.
            std::string name = fr.readstr();
            out += name + " " + value() + ";";
          }
          // Closes the item; the similar read after the outer loop closes the collection. An empty
          // collection goes straight to that second read and gives "<>".
          fr.readvalue();
          out += "}";
        }
        fr.readvalue();
        return out + ">";
      }
      default: return "code " + std::to_string(int{code});
    }
  }

  // Walks the tree depth first, parent before children, and adds no indentation for depth. A
  // component has two runs, its entries and then its children, each closed by its own end marker.
  void component(std::string& out) {
    componentheader h = fr.begincomponent();
    EXPECT_EQ(h.flags, 0);
    out += h.classname + " " + h.name + "\n";
    while (fr.nextvalue() != sv_null) {
      std::string name = fr.beginproperty();
      out += "  " + name + " " + value() + "\n";
    }
    fr.readvalue();
    while (fr.nextvalue() != sv_null) component(out);
    fr.readvalue();
  }

 private:
  tbinaryobjectreader& fr;
};

TEST(mainformstream, isExactly1414BytesAndItsRecordSaysSo) {
  EXPECT_EQ(mainform.size(), 1414u);
  auto record = objectdatarecord(mainform);
  // The record opens with the length, lowest byte first: 1414 is 0x586, so the bytes are 86 05 00
  // 00, and 0x86 + 5 * 256 gives 134 + 1280.
  EXPECT_EQ(record[0] | record[1] << 8 | record[2] << 16 | record[3] << 24, 1414);
  EXPECT_EQ(objectdatastream(record).size(), 1414u);
}

TEST(mainformstream, decodesBackToTheFormsEntriesInStoredOrder) {
  tobjectdatastream stream(mainform);
  std::string out;
  {
    tbinaryobjectreader reader(stream);
    // Has to come before component(), which starts at a header, while the stream starts with the
    // four signature bytes.
    reader.beginrootcomponent();
    dumper(reader).component(out);
  }
  EXPECT_EQ(stream.position(), 1414);  // nothing after the root's last end marker
  // The integer codes are part of the expectation: 82 fits a signed byte and is int8, while 160
  // does not and is int16.
  EXPECT_EQ(out,
            "tmainfo mainfo\n"
            "  bounds_x int16 160\n"
            "  bounds_y int16 581\n"
            "  bounds_cx int16 371\n"
            "  bounds_cy int16 194\n"
            "  container.frame.zoomwidthstep int8 1\n"
            "  container.frame.zoomheightstep int8 1\n"
            "  container.bounds (int8 0, int8 0, int16 371, int16 194)\n"
            "  moduleclassname 'tmainform'\n"
            "tdbstringgrid sg1\n"
            "  bounds_x int8 16\n"
            "  bounds_y int8 16\n"
            "  bounds_cx int16 146\n"
            "  bounds_cy int8 82\n"
            "  optionsgrid [og_rowinserting,og_rowdeleting,og_focuscellonenter,og_autofirstrow,"
            "og_colchangeontabkey,og_wrapcol,og_autopopup,og_mousescrollcol]\n"
            "  fixcols.count int8 1\n"
            "  fixcols.items <{width int8 15;}>\n"
            "  fixrows.count int8 1\n"
            "  fixrows.items <{height int8 15;}>\n"
            "  datarowheight int8 15\n"
            "  reffontheight int8 13\n"
            "tbutton tbutton1\n"
            "  taborder int8 1\n"
            "  bounds_x int8 16\n"
            "  bounds_y int16 160\n"
            "  bounds_cx int16 146\n"
            "  bounds_cy int8 19\n"
            "  state [as_localcaption,as_localonexecute]\n"
            "  caption 'Set Query Active'\n"
            "  onexecute btnexec\n"
            "tedit tedit1\n"
            "  frame.dummy int8 0\n"
            "  taborder int8 2\n"
            "  bounds_x int16 176\n"
            "  bounds_y int16 160\n"
            "  bounds_cx int16 172\n"
            "  bounds_cy int8 19\n"
            "  reffontheight int8 13\n"
            "tmsemysqlconnection tmsemysqlconnection1\n"
            "  Connected true\n"
            "  DatabaseName 'bramwit_quillmark'\n"
            "  Transaction tmsesqltransaction1\n"
            "  UserName 'bramwit_quillmark'\n"
            "  left int16 192\n"
            "  top int8 32\n"
            "tmsedatasource tmsedatasource1\n"
            "  DataSet q1\n"
            "  Enabled false\n"
            "  left int16 200\n"
            "  top int8 64\n"
            "tmsesqltransaction tmsesqltransaction1\n"
            "  Active true\n"
            "  Database tmsemysqlconnection1\n"
            "  left int16 200\n"
            "  top int16 136\n"
            "tmsesqlquery q1\n"
            "  params <>\n"
            "  SQL.data ('select * from smalltable;')\n"
            "  IndexDefs <>\n"
            "  DataSource tmsedatasource1\n"
            "  database tmsemysqlconnection1\n"
            "  Transaction tmsesqltransaction1\n"
            "  FieldDefs <{Name 'intcol';DataType ftInteger;Precision int8 -1;Size int8 0;}"
            "{Name 'txtcol';DataType ftMemo;Precision int8 -1;Size int8 0;}>\n"
            "  left int16 200\n"
            "  top int8 96\n");
}

TEST(mainformstream, beginsAndEndsWithTheDocumentedBytes) {
  // Each name is preceded by its length: 07 for tmainfo, 06 for mainfo, 08 for bounds_x. Then
  // comes code 03 for a 16-bit integer and 160 as A0 00, low byte first.
  const uint8_t start[] = {0x54, 0x50, 0x46, 0x30, 0x07, 't', 'm', 'a', 'i', 'n', 'f', 'o',
                           0x06, 'm', 'a', 'i', 'n', 'f', 'o', 0x08, 'b', 'o', 'u', 'n',
                           'd', 's', '_', 'x', 0x03, 0xA0, 0x00};
  // The last entry is top with the 8-bit value 0x60, or 96. Of the three zeros, the first ends
  // q1's entries, the second q1's children and the third the root's children.
  const uint8_t end[] = {0x03, 't', 'o', 'p', 0x02, 0x60, 0x00, 0x00, 0x00};
  EXPECT_TRUE(std::equal(std::begin(start), std::end(start), mainform.begin()));
  EXPECT_TRUE(std::equal(std::begin(end), std::end(end), mainform.end() - std::size(end)));
}

}  // namespace
