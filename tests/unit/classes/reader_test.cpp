// What the reader makes of the values, paths, collections and references of a
// stream.
#include "classes/reader.hpp"

#include <cmath>

#include "classes/stream.hpp"
#include "streamfixture.hpp"

namespace {

using testtree::tform;
using testtree::tsample;

// Loads a form whose only child is "sample1" with the given entries, so a test can look at
// form->sample1 afterwards. The caller owns the form. Capturing by reference is enough because the
// stream is complete before this function returns.
std::unique_ptr<tform> loadsample(std::function<void(writer&)> entries) {
  return loadform(formstream(noentries, [&](writer& s) { sample(s, "sample1", entries); }));
}

// Each entry pairs a stored code with a property of a certain kind, and the expectations below
// follow in nearly the same order. Member and method names are written in mixed case on purpose,
// since they must match regardless of it.
TEST_F(streamtest, everyValueCodeReachesItsPropertyKind) {
  auto form = loadsample([](writer& s) {
    s.name("count").int32(-70000);
    s.name("narrow").int32(0x12345);  // kept in the property's width
    s.name("big").int64(int64_t{1} << 40);
    s.prop("colour", ident{"CL_Blue"});
    s.prop("flag", true);
    s.name("ratio").extended(2.5);
    // A member's position is its bit, so opt_0 gives bit 0 and OPT_26 gives bit 26.
    s.prop("options", set{{"opt_0", "OPT_26"}});
    s.prop("onexecute", ident{"BTNEXEC"});
    s.name("user").lstring("root");
    // The escape takes exactly four hex digits, so this is the euro sign followed by the digit 1.
    s.name("caption").widestring(u"\u20ac1");
    s.name("letter").utf8string("z");
    s.name("wletter").widestring(u"\u00fc", sv_ustring);
  });
  tsample& s = *form->sample1;
  EXPECT_EQ(s.count, -70000);
  // 0x12345 loses everything above its low 16 bits, without an error.
  EXPECT_EQ(s.narrow, 0x2345);
  EXPECT_EQ(s.big, int64_t{1} << 40);
  EXPECT_EQ(s.colour, testtree::cl_blue);
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.ratio, 2.5);
  EXPECT_EQ(s.options, (1u << 0) | (1u << 26));
  EXPECT_EQ(s.user, "root");
  EXPECT_EQ(s.caption, u"\u20ac1");
  EXPECT_EQ(s.letter, 'z');
  EXPECT_EQ(s.wletter, u'\u00fc');
  ASSERT_TRUE(s.onexecute);
  // Calling the event shows that it is bound to this form's method: the form counts the call and
  // remembers the sender it was given.
  s.onexecute(&s);
  EXPECT_EQ(form->executed, 1);
  EXPECT_EQ(form->lastsender, &s);
}

// Byte 0xE9 becomes the code unit U+00E9 in a wide property, with no multi-byte decoding in
// between. The 8-bit property keeps the byte as it was.
TEST_F(streamtest, textsWidenByteForByteAndStayBytesFor8BitProperties) {
  auto form = loadsample([](writer& s) {
    s.prop("caption", "caf\xE9");
    s.prop("user", "caf\xE9");
  });
  EXPECT_EQ(form->sample1->caption, u"caf\u00e9");
  EXPECT_EQ(form->sample1->user, "caf\xE9");
}

TEST_F(streamtest, integerIntoRealAndIntoInt64) {
  auto form = loadsample([](writer& s) {
    s.prop("ratio", 1);
    s.prop("big", -5);
    // Nil is a valid value for an event and for a reference. The event ends up empty and the load
    // does not fail.
    s.name("onexecute").nil();
    s.name("link").nil();
  });
  EXPECT_EQ(form->sample1->ratio, 1.0);
  EXPECT_EQ(form->sample1->big, -5);
  EXPECT_FALSE(form->sample1->onexecute);
}

// The same entry name may occur repeatedly, and each occurrence reaches the property in stream
// order. The expected strings pair up one by one with the entries: int8 gives "1", single "2", nil
// "0", wide text "5" and date "2" again.
TEST_F(streamtest, variantsTakeTheirCodes) {
  auto form = loadsample([](writer& s) {
    s.name("variantish").int8(1);
    s.name("variantish").single(0.5f);
    s.name("variantish").nil();
    s.name("variantish").widestring(u"w");
    s.name("variantish").date(1.0);
  });
  EXPECT_EQ(form->sample1->variants, (std::vector<std::string>{"1", "2", "0", "5", "2"}));
}

TEST_F(streamtest, definedPropertiesAreMatchedInAnyCaseAndReadByTheirOwner) {
  auto form = loadsample([](writer& s) {
    s.prop("RefFontHeight", 13);
    // Reading this entry leaves the sample with a frame, and the frame's own reader runs once.
    s.prop("FRAME.Dummy", 0);
    s.prop("moduleclassname", "tanything");
    s.name("blob").binary(std::string(3000, 'b'));
    // left and top share one 32-bit number, each cut to 16 bits. 0x12345 leaves 0x2345 in the low
    // half and -1 fills the high half, which gives 0xFFFF2345.
    s.prop("left", 0x12345);
    s.prop("top", -1);
  });
  tsample& s = *form->sample1;
  EXPECT_EQ(s.reffontheight, 13);
  ASSERT_TRUE(s.hasframe());
  EXPECT_EQ(s.frame()->dummyreads, 1);
  EXPECT_EQ(s.blob, std::string(3000, 'b'));
  EXPECT_EQ(s.designinfo(), 0xFFFF2345u);
}

// A second set entry assigns the mask and does not add to it. Bit 3 from the first entry is gone,
// and opt_1 and opt_2 leave 0b110.
TEST_F(streamtest, setReplacesTheWholeMask) {
  auto form = loadsample([](writer& s) {
    s.prop("options", set{{"opt_3"}});
    s.prop("options", set{{"opt_1", "opt_2"}});
  });
  EXPECT_EQ(form->sample1->options, 0b110u);
}

TEST_F(streamtest, collectionsClearOnlyWhenTheyHaveItems) {
  auto form = loadsample([](writer& s) {
    s.name("items").collectionbegin();
    s.item().prop("Name", "a").prop("colour", ident{"cl_green"}).end();
    s.item().prop("Name", "b").prop("Size", 4).end();
    s.end();
    s.name("items").collectionbegin().end();  // keeps a and b
  });
  auto& items = *form->sample1->items();
  ASSERT_EQ(items.count(), 2);
  EXPECT_EQ(items.at(0).itemname, "a");
  EXPECT_EQ(items.at(0).colour, testtree::cl_green);
  EXPECT_EQ(items.at(1).size, 4);

  form = loadsample([](writer& s) {
    // The first entry makes two items, the second without any properties. The next entry holds one
    // item and must first clear those two, or the count would be 3 and not 1.
    s.name("items").collectionbegin().item().prop("Name", "a").end().item().end().end();
    s.name("items").collectionbegin().item().prop("Name", "c").end().end();
  });
  ASSERT_EQ(form->sample1->items()->count(), 1);
  EXPECT_EQ(form->sample1->items()->at(0).itemname, "c");
}

TEST_F(streamtest, arrayItemsFillTheCountAndSkipTheRest) {
  auto form = loadsample([](writer& s) {
    // The count stands before the items because it decides how many of them have a place to go.
    s.prop("fixcols.count", 2);
    s.name("fixcols.items").collectionbegin();
    s.int8(0).item().prop("width", 15).end();  // an order value is accepted here
    s.item().prop("width", 16).end();
    // The surplus item is stepped over without looking up its properties, so the unknown name in
    // it raises nothing.
    s.int16(7).item().prop("width", 17).prop("nosuch", ident{"x"}).end();  // beyond the count
    s.end();
    // An entry after the collection shows that the skipped item was consumed to its exact end. If
    // a byte were left over, this name would be misread.
    s.prop("count", 9);
  });
  auto& cols = *form->sample1->fixcols();
  ASSERT_EQ(cols.count(), 2);
  EXPECT_EQ(static_cast<testtree::tcolitem&>(cols.items(0)).width, 15);
  EXPECT_EQ(static_cast<testtree::tcolitem&>(cols.items(1)).width, 16);
  EXPECT_EQ(form->sample1->count, 9);
}

TEST_F(streamtest, lineListReplacesItsLinesAndJoinsThemWithCrLf) {
  auto form = loadsample([](writer& s) {
    s.name("SQL.data").listbegin().string("old").end();
    // The second list replaces "old" although its name is in another letter case. The integer
    // between the two texts yields an empty line, hence the doubled line break in the result. No
    // break follows the last line.
    s.name("sql.DATA").listbegin().string("select *").int8(5).widestring(u"from t;").end();
  });
  EXPECT_EQ(form->sample1->sql()->text(), u"select *\r\n\r\nfrom t;");
}

// An ignored value must still be consumed in full, whatever its code, because the next entry name
// starts right behind it. The three ordinary entries at the end prove that the reader is still in
// step.
TEST_F(streamtest, clientAreaSkipsItsIgnoredEntriesOfEveryCode) {
  auto form = loadform(formstream(
      [](writer& s) {
        s.name("container.bounds_x").int32(5);
        s.name("container.anchors").setof({"an_left", "an_top"});
        s.name("container.bounds_y").listbegin().extended(1.5).string("x").lstring("yy").end();
        s.name("container.bounds_cx").collectionbegin().int8(1).item().prop("a", 1).end().end();
        s.name("container.bounds_cy").binary(std::string(2500, 'z'));
        s.name("container.bounds_cxmin").widestring(u"abc");
        s.name("container.bounds_cymax").utf8string("\xC3\xA9");
        s.name("container.anchors").int64(1);
        s.name("container.anchors").single(1);
        s.name("container.anchors").currency(1);
        s.name("container.anchors").date(1);
        s.name("container.anchors").nil();
        s.name("container.anchors").ident("x");
        s.name("container.anchors").boolean(false);
        // Here the zero-length value is itself the end-marker code. Standing behind a name it
        // counts as a value and does not close the entries.
        s.name("container.anchors").byte(sv_null);
        s.prop("container.frame.zoomwidthstep", 2);
        s.prop("container.bounds", {0, 0, 371, 194});
        s.prop("bounds_x", 160);
      },
      [](writer&) {}));
  EXPECT_EQ(form->container()->cx, 371);
  EXPECT_EQ(form->container()->cy, 194);
  EXPECT_EQ(form->container()->frame()->zoomwidthstep, 2.0);
  EXPECT_EQ(form->bounds_x, 160);
}

// sample1 refers to a component that comes later in the stream, so references can only be resolved
// once the components exist. They are taken last to first, which is why sample2's link is logged
// before sample1's. The path "owner.sample1" goes from sample2 up to the form and down again.
TEST_F(streamtest, referencesResolveInReverseOrderByNameAndPath) {
  auto form = loadform(formstream(noentries, [](writer& s) {
    sample(s, "sample1", [](writer& w) { w.prop("link", ident{"SAMPLE2"}); });
    sample(s, "sample2", [](writer& w) { w.prop("link", ident{"owner.sample1"}); });
    sample(s, "third", [](writer& w) { w.prop("link", ident{"nobody"}); });
  }));
  EXPECT_EQ(testtree::log()[0], "set sample2.link=sample1");
  EXPECT_EQ(testtree::log()[1], "set sample1.link=sample2");
  EXPECT_EQ(form->sample1->link(), form->sample2);
  EXPECT_EQ(form->sample2->link(), form->sample1);
  auto* third = static_cast<tsample*>(form->findcomponent("third"));
  EXPECT_EQ(third->link(), nullptr);  // unknown name: dropped silently
  EXPECT_EQ(pendingfixupcount(), 0u);
}

TEST_F(streamtest, emptyReferenceNamesNoComponentWhereOwnerNamesTheRoot) {
  auto form = loadform(formstream(noentries, [](writer& s) {
    sample(s, "sample1", [](writer& w) { w.prop("anylink", ident{""}); });
    sample(s, "sample2", [](writer& w) { w.prop("anylink", ident{"owner"}); });
  }));
  // The first log line belongs to sample2, so the empty reference of sample1 was not set to the
  // form or to anything else.
  EXPECT_EQ(testtree::log()[0], "set sample2.anylink=form");
  EXPECT_EQ(form->sample1->anylink(), nullptr);  // dropped silently
  EXPECT_EQ(pendingfixupcount(), 0u);
}

TEST_F(streamtest, moduleQualifiedReferenceWaitsForItsModule) {
  // The part before the dot names another module. None of that name is loaded yet, so the
  // reference is kept as pending, unlike a plain unknown name, which is dropped.
  auto form = loadsample([](writer& s) { s.prop("link", ident{"Other.Sample1"}); });
  EXPECT_EQ(form->sample1->link(), nullptr);
  EXPECT_EQ(pendingfixupcount(), 1u);

  // A second form named "other" resolves it once it is registered.
  auto other = loadform(build([](writer& s) {
    // The root is written by hand because this form must be called "other". The reference spells
    // it "Other", so module names match in any case as well.
    s.signature().component("tform", "other").end();
    sample(s, "sample1", noentries);
    s.end();
  }));
  EXPECT_EQ(form->sample1->link(), other->sample1);
  EXPECT_EQ(pendingfixupcount(), 0u);
}

// A pending reference points at a component of the form. If it outlived the form, a module loaded
// later could make it write into freed memory.
TEST_F(streamtest, pendingReferencesOfADestroyedFormAreDropped) {
  auto form = loadsample([](writer& s) { s.prop("link", ident{"never.there"}); });
  EXPECT_EQ(pendingfixupcount(), 1u);
  form.reset();
  EXPECT_EQ(pendingfixupcount(), 0u);
}

TEST_F(streamtest, pendingReferenceOfADestroyedComponentIsDropped) {
  auto form = loadsample([](writer& s) { s.prop("link", ident{"never.there"}); });
  ASSERT_EQ(pendingfixupcount(), 1u);
  // Only the component goes and the form stays alive, so the clean-up has to hang on the
  // component's own destruction.
  delete form->sample1;
  EXPECT_EQ(pendingfixupcount(), 0u);
}

TEST_F(streamtest, namesInAnyLetterCase) {
  auto form = loadform(build([](writer& s) {
    // This end() closes the root's entries. Further down, two close the entries and the children
    // of the sample, and a last one closes the root's children.
    s.signature().component("TFORM", "form").prop("BOUNDS_X", 3).end();
    s.component("TSample", "Sample1");
    s.prop("Colour", ident{"cl_GREEN"}).prop("OnExecute", ident{"BtnExec"});
    s.end().end();
    s.end();
  }));
  ASSERT_NE(form->sample1, nullptr);
  // The name is kept as spelled in the stream, even though the form's field was found without
  // regard to case.
  EXPECT_EQ(form->sample1->name(), "Sample1");
  EXPECT_EQ(form->bounds_x, 3);
  EXPECT_EQ(form->sample1->colour, testtree::cl_green);
  EXPECT_TRUE(form->sample1->onexecute);
}

TEST_F(streamtest, emptyChildNameIsAcceptedAndBindsNoField) {
  auto form = loadform(formstream(noentries, [](writer& s) { sample(s, "", noentries); }));
  EXPECT_EQ(form->componentcount(), 2);  // the client area and the child
  EXPECT_EQ(form->sample1, nullptr);
}

TEST_F(streamtest, inlineAndChildPositionFlags) {
  auto form = loadform(formstream(noentries, [](writer& s) {
    // One end() closes only the entries, so the next component becomes a child of this one until
    // its children are closed too.
    s.component("tsample", "sample1", cf_inline | cf_childpos, 300).end();
    s.component("tsample", "inner").end().end();  // a child of the inline one
    s.end();
    // The inherited flag makes the reader look for an existing component of this name and apply
    // the entries to it. That is why no duplicate name is reported and count arrives on the same
    // sample.
    s.component("tsample", "sample1", cf_inherited).prop("count", 4).end().end();
  }));
  ASSERT_NE(form->sample1, nullptr);
  EXPECT_TRUE(form->sample1->hasstate(cs_inline));
  EXPECT_EQ(form->sample1->count, 4);
  EXPECT_NE(form->findcomponent("inner"), nullptr);
}

TEST_F(streamtest, bytesAfterTheRootAreNotReadAndTheStreamIsMovedBack) {
  auto bytes = formstream(noentries, [](writer& s) { sample(s, "sample1", noentries); });
  size_t used = bytes.size();
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF});
  tmemorystream stream;
  stream.writebuffer(bytes.data(), bytes.size());
  stream.setposition(0);
  testtree::tform* form = nullptr;
  {
    // Constructing a tform reads its registered definition. An empty one is registered first, so
    // that sample1 can only come from the explicit read below.
    testtree::registerform(testtree::record(formstream(noentries, [](writer&) {})));
    auto holder = std::make_unique<tform>(nullptr);
    form = holder.get();
    {
      // The reader gets its own block because the stream position is compared after its
      // destruction. It must then equal the length of the form, with the three 0xFF bytes still
      // ahead.
      treader reader(stream);
      reader.readrootcomponent(form);
    }
    EXPECT_EQ(stream.position(), static_cast<int64_t>(used));
    EXPECT_NE(form->sample1, nullptr);
  }
}

TEST_F(streamtest, lengthFieldGovernsTheStream) {
  auto bytes = formstream(noentries, [](writer& s) { sample(s, "sample1", noentries); });
  auto rec = testtree::record(bytes);
  // Makes the stored length one less than the data. The final end marker is still in the record
  // but lies outside the stream, so the read fails there, and with no entry being read the message
  // has no prefix.
  rec[0] = static_cast<uint8_t>(rec[0] - 1);
  testtree::registerform(rec);
  try {
    tform form(nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), "Stream read error");
  }
}

TEST(extended, decodesTheWiderFormat) {
  // The wider format holds every double exactly, so plain equality is right even for 1/3 and for
  // 5e-324, the smallest positive double.
  for (double v : {0.0, 1.0, -2.5, 1e300, 5e-324, 1.0 / 3}) {
    writer s;
    s.extended(v);
    // The first byte is the value code; the number itself starts behind it.
    EXPECT_EQ(extendedtodouble(s.data() + 1), v) << v;
  }
  writer inf;
  inf.extended(HUGE_VAL);
  EXPECT_TRUE(std::isinf(extendedtodouble(inf.data() + 1)));
}

TEST(objectdatastream, refusesToBeWritten) {
  const uint8_t bytes[] = {1, 2};
  tobjectdatastream s(bytes);
  try {
    s.writebuffer(bytes, 1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), "readonly.");
  }
  // The refused write leaves the stream usable: the next read still delivers the first byte
  // unchanged.
  uint8_t b = 0;
  s.readbuffer(&b, 1);
  EXPECT_EQ(b, 1);
}

}  // namespace
