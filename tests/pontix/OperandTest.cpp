/*
 * Checks how xlOper4 takes, copies and gives up the memory behind its strings and arrays, and what
 * worksheet functions hand back. The tests tell owners apart by two bits in the type code:
 * xlbitDLLFree marks kit memory, xlbitXLFree host memory, and a callback result carries neither.
 * HostText and HostArray supply host memory, and messageOf turns a refusal into text that can be
 * compared. The later tests follow a result through the per-thread slot: it is stored, read, then
 * released with xlAutoFree. Where a test forces a type code by hand, it often puts xltypeMissing
 * back before the value is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "pontix/pontix.h"

using namespace pontix::v0_1_0;

namespace {

// A counted string as the host makes it, in memory the kit must not free.
struct HostText {
  // One count byte, then the characters, with no terminator: "host" fills five bytes, the first
  // holding 4. The count is a single byte, so a text passed here must not exceed 255 characters.
  explicit HostText(const std::string& text) : buffer(text.size() + 1) {
    buffer[0] = static_cast<char>(text.size());
    std::memcpy(buffer.data() + 1, text.data(), text.size());
  }
  std::vector<char> buffer;
};

// The value only points into the HostText, which must therefore outlive it. An ownership of 0
// leaves the bare string code, as on a callback result.
xlOper4 hostString(HostText& text, std::uint16_t ownership) {
  xlOper4 value;
  value.val.str = text.buffer.data();
  value.xltype = static_cast<std::uint16_t>(xltypeStr | ownership);
  return value;
}

// Only xlException is caught; another exception type goes on to the test framework and fails the
// test. The fixed text "no refusal" stands for an action that ran to its end.
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const xlException& refusal) {
    return refusal.what();
  }
  return "no refusal";
}

// The length is compared first because size() is unsigned: with a shorter text the subtraction
// would wrap round to a huge position. Comparing tails leaves open what a message says ahead of
// the function's name.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(TypeName, NamesEveryCodeWithItsOwnershipBits) {
  // The ownership bits, 0x1000 and 0x4000, become suffixes in that order, even after an unknown
  // base. 0x0802 holds the string bit 0x0002 and the integer bit 0x0800, yet has a name of its
  // own, so it has to be recognised before the single bits are tried.
  const std::pair<std::uint16_t, const char*> cases[] = {
      {0x0001, "xltypeNum"},
      {0x0002, "xltypeStr"},
      {0x0004, "xltypeBool"},
      {0x0008, "xltypeRef"},
      {0x0010, "xltypeErr"},
      {0x0020, "xltypeFlow"},
      {0x0040, "xltypeMulti"},
      {0x0080, "xltypeMissing"},
      {0x0100, "xltypeNil"},
      {0x0400, "xltypeSRef"},
      {0x0800, "xltypeInt"},
      {0x0802, "xltypeBigData"},
      {0x4040, "xltypeMulti|xlbitDLLFree"},
      {0x1002, "xltypeStr|xlbitXLFree"},
      {0x5002, "xltypeStr|xlbitXLFree|xlbitDLLFree"},
      {0x0003, "xltypeNum"},  // the first name in order wins
      {0x0000, "Unknown xltype"},
      {0x1000, "Unknown xltype|xlbitXLFree"},
  };
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(typeName(code), name) << code;
  }
}

TEST(ErrorName, NamesTheHostsErrorsAndGivesDigitsOtherwise) {
  // A code without a name comes back as decimal digits, sign included, so an unexpected error can
  // still be read in a message.
  const std::pair<int, const char*> cases[] = {
      {0, "xlerrNull"}, {7, "xlerrDiv0"}, {15, "xlerrValue"}, {23, "xlerrRef"},         {29, "xlerrName"},
      {36, "xlerrNum"}, {42, "xlerrNA"},  {43, "xlerrGettingData"}, {99, "99"}, {-1, "-1"},
  };
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(errorName(code), name);
  }
}

TEST(Construction, MakesThePlainValues) {
  const xlOper4 missing;
  EXPECT_EQ(missing.xltype, xltypeMissing);
  // Comparing raw bytes covers the union whichever member is read later: pointer, count and number
  // all start at zero.
  const unsigned char zero[16] = {};
  EXPECT_EQ(std::memcmp(&missing.val, zero, sizeof zero), 0);

  const xlOper4 number(2.5);
  EXPECT_EQ(number.xltype, xltypeNum);
  EXPECT_EQ(number.val.num, 2.5);

  // A bool must select the logical constructor although it would also convert to a double; xbool
  // then holds exactly 1 or 0.
  const xlOper4 yes(true), no(false);
  EXPECT_EQ(yes.xltype, xltypeBool);
  EXPECT_EQ(yes.val.xbool, 1);
  EXPECT_EQ(no.val.xbool, 0);

  const xlOper4 error(xlError{xlerrNA});
  EXPECT_EQ(error.xltype, xltypeErr);
  EXPECT_EQ(error.val.err, xlerrNA);
}

TEST(Construction, StoresTextsAsKitOwnedCountedStrings) {
  const xlOper4 text("abc");
  // 0x4002 is xltypeStr (0x0002) with xlbitDLLFree (0x4000): the buffer belongs to the kit.
  EXPECT_EQ(text.xltype, 0x4002);
  EXPECT_EQ(text.val.str[0], 3);
  EXPECT_EQ(std::string(text.val.str + 1, 3), "abc");
  EXPECT_EQ(text.stringLength(), 3u);

  const xlOper4 empty(std::string{});
  EXPECT_EQ(empty.xltype, 0x4002);
  EXPECT_EQ(empty.stringLength(), 0u);
  // A null character pointer is accepted and counts as a text of length 0.
  EXPECT_EQ(xlOper4(static_cast<const char*>(nullptr)).stringLength(), 0u);
}

TEST(Construction, KeepsALongTextButCountsAtMost255) {
  const std::string long300(300, 'q');
  const xlOper4 text(long300);
  // Plain char may be signed, in which case a count byte of 255 would read as -1 without the cast.
  EXPECT_EQ(static_cast<unsigned char>(text.val.str[0]), 255);
  EXPECT_EQ(text.stringLength(), 255u);
  EXPECT_EQ(text.castValue<std::string>(), long300.substr(0, 255));
  // All 300 characters follow the count byte: a 301-byte buffer (the address
  // sanitizer refuses the read if the buffer is any shorter).
  EXPECT_EQ(std::memcmp(text.val.str + 1, long300.data(), 300), 0);
  // The two sides of the limit: 255 fits the count byte as it is, while 256 would wrap to 0 there
  // if it were not capped.
  EXPECT_EQ(xlOper4(std::string(255, 'a')).stringLength(), 255u);
  EXPECT_EQ(xlOper4(std::string(256, 'a')).stringLength(), 255u);
}

TEST(StringLength, RefusesWhatIsNotOfStringKind) {
  HostText host("host");
  xlOper4 hostOwned = hostString(host, xlbitXLFree);
  EXPECT_EQ(hostOwned.stringLength(), 4u);
  hostOwned.xltype = xltypeStr;  // a callback result carries neither bit
  EXPECT_EQ(hostOwned.stringLength(), 4u);
  hostOwned.xltype = xltypeMissing;
  hostOwned.val.str = nullptr;

  // With both ownership bits set, even a string code is refused. xltypeBigData is refused too,
  // although it contains the string bit, so testing that bit alone would not do.
  for (const std::uint16_t code : {std::uint16_t{0x5002}, xltypeNum, xltypeBigData}) {
    xlOper4 value;
    value.xltype = code;
    const std::string message = messageOf([&] { (void)value.stringLength(); });
    EXPECT_TRUE(endsWith(message, "[pontix::v0_1_0::xlOper4::stringLength]: Not a string\n")) << message;
    // No string stands behind the forced code, so the value is made missing again before its
    // destructor looks at it.
    value.xltype = xltypeMissing;
  }
}

TEST(Reset, ReleasesKitMemoryAndMakesTheValueMissing) {
  xlOper4 text("to be released");
  text.reset();
  EXPECT_EQ(text.xltype, xltypeMissing);
  EXPECT_EQ(text.val.str, nullptr);

  xlOper4 array;
  array.resize(2, 2);
  array.reset();
  EXPECT_EQ(array.xltype, xltypeMissing);
  EXPECT_EQ(array.val.array.lparray, nullptr);

  xlOper4 number(1.0);
  number.reset();
  EXPECT_EQ(number.xltype, xltypeMissing);
}

TEST(Reset, RefusesHostMemoryAndLeavesTheValueAsItWas) {
  HostText host("host's");
  // The host's bit decides, even when the kit's bit is set beside it. The cast is needed because |
  // yields an int, and the braced list must hold a single type.
  for (const std::uint16_t ownership : {xlbitXLFree, static_cast<std::uint16_t>(xlbitXLFree | xlbitDLLFree)}) {
    xlOper4 value = hostString(host, ownership);
    const std::string message = messageOf([&] { value.reset(); });
    EXPECT_TRUE(endsWith(message, "[pontix::v0_1_0::xlOper4::reset]: Cannot reset memory allocated by Excel!\n"))
        << message;
    EXPECT_EQ(value.xltype, xltypeStr | ownership);
    // A refusal changes neither code nor pointer, so the caller can still pass the value back to
    // the host.
    EXPECT_EQ(value.val.str, host.buffer.data());
    // Dropping a host value leaves the memory to the host instead of raising.
  }

  // The array pointer is still null here, which shows that the refusal rests on the type code and
  // not on what the value points to.
  xlOper4 hostArray;
  hostArray.xltype = xltypeMulti | xlbitXLFree;
  EXPECT_NE(messageOf([&] { hostArray.reset(); }), "no refusal");
  EXPECT_EQ(hostArray.xltype, xltypeMulti | xlbitXLFree);
}

TEST(Reset, OfACallbackResultReleasesNothing) {
  HostText host("callback");
  // With neither bit set, reset accepts the value but only forgets the pointer, since nothing
  // marks the buffer as the kit's.
  xlOper4 value = hostString(host, 0);
  value.reset();
  EXPECT_EQ(value.xltype, xltypeMissing);
  EXPECT_EQ(host.buffer[0], 8);  // untouched; a kit free would have been caught by the sanitizer
}

TEST(Resize, MakesAKitOwnedArrayOfMissingValues) {
  // Starting from a text makes resize release an earlier value before it takes on the array.
  xlOper4 array("replaced");
  array.resize(3, 4);
  EXPECT_EQ(array.xltype, 0x4040);
  EXPECT_EQ(array.val.array.rows, 3);
  EXPECT_EQ(array.val.array.columns, 4);
  const auto view = array.get<ConstCellMatrixRef>();
  ASSERT_EQ(view.rows(), 3u);
  ASSERT_EQ(view.columns(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_EQ(view(i, j).xltype, xltypeMissing);
      EXPECT_EQ(view(i, j).val.num, 0.0);
    }
  }
  // Row-major: element (i, j) at i × columns + j.
  static_cast<xlOper4*>(array.val.array.lparray)[1 * 4 + 2] = xlOper4(12.0);
  // The view reads the elements in place: what was written at index 1 × 4 + 2 = 6 shows up without
  // taking a new view.
  EXPECT_EQ(view(1, 2).val.num, 12.0);

  // An array without elements is still a kit-owned array and not a missing value. A fresh view is
  // taken, as the earlier one was made for 3 × 4.
  array.resize(0, 0);
  EXPECT_EQ(array.xltype, 0x4040);
  EXPECT_EQ(array.get<ConstCellMatrixRef>().rows(), 0u);
}

TEST(Resize, RefusesSizesTheRecordCannotHold) {
  xlOper4 array;
  // Rows and columns are 16-bit fields, so 65535 is the most they hold: unchecked, 65536 would be
  // stored as 0 and -1 as 65535.
  for (const auto& [rows, columns] : {std::pair{65536, 1}, std::pair{1, 65536}, std::pair{-1, 2}}) {
    const std::string message = messageOf([&] { array.resize(rows, columns); });
    EXPECT_NE(message.find("[pontix::v0_1_0::xlOper4::resize]: Cannot make an array of"), std::string::npos)
        << message;
    EXPECT_EQ(array.xltype, xltypeMissing);
  }
}

TEST(Get, RefusesAViewOfAnythingButAnArray) {
  const xlOper4 number(1.0);
  const std::string message = messageOf([&] { (void)number.get<ConstCellMatrixRef>(); });
  EXPECT_TRUE(endsWith(message, "[pontix::v0_1_0::xlOper4::get]: Cannot cast to ConstCellMatrixRef from xltypeNum\n"))
      << message;
  xlOper4 both;
  // 0x5040 is an array code with both ownership bits; such a value gives no view either, and the
  // message spells out the whole code.
  both.xltype = 0x5040;
  EXPECT_TRUE(endsWith(messageOf([&] { (void)both.get<ConstCellMatrixRef>(); }),
                       "from xltypeMulti|xlbitXLFree|xlbitDLLFree\n"));
  both.xltype = xltypeMissing;
}

// A 2 × 3 array in host memory: numbers, texts and an error.
struct HostArray {
  // The elements lie row by row, so (1, 1) is elements[1 * 3 + 1], the second text. One text
  // carries no ownership bit and the other xlbitXLFree, so a copy of the array has to cope with
  // both.
  HostArray() : first("first"), second("a longer second text") {
    for (auto& element : elements) {
      element = XLOPER{};
      element.xltype = xltypeNum;
    }
    elements[0].val.num = 1.5;
    elements[1].xltype = xltypeStr;
    elements[1].val.str = first.buffer.data();
    elements[2].val.num = -3;
    elements[3].xltype = xltypeErr;
    elements[3].val.err = xlerrDiv0;
    elements[4].xltype = xltypeStr | xlbitXLFree;
    elements[4].val.str = second.buffer.data();
    elements[5].xltype = xltypeBool;
    elements[5].val.xbool = 1;
    value.xltype = xltypeMulti | xlbitXLFree;
    value.val.array.lparray = elements;
    value.val.array.rows = 2;
    value.val.array.columns = 3;
  }
  // The body runs before the members are destroyed, so the destructor of value finds a missing
  // value and no array. The elements are plain records inside this object and need no release.
  ~HostArray() { value.xltype = xltypeMissing; }
  HostText first, second;
  XLOPER elements[6];
  xlOper4 value;
};

TEST(CopyAssignment, OfAHostArrayGivesAKitOwnedCopy) {
  HostArray host;
  // The target already owns a text, which the assignment has to release; otherwise it would leak.
  xlOper4 copy("previous");
  copy = host.value;
  EXPECT_EQ(copy.xltype, 0x4040);
  EXPECT_NE(copy.val.array.lparray, host.elements);
  const auto view = copy.get<ConstCellMatrixRef>();
  ASSERT_EQ(view.rows(), 2u);
  ASSERT_EQ(view.columns(), 3u);
  EXPECT_EQ(view(0, 0).castValue<double>(), 1.5);
  // The source element was a bare 0x0002. The copy gains the kit's bit because its text now lies
  // in a new buffer.
  EXPECT_EQ(view(0, 1).xltype, 0x4002);
  EXPECT_NE(view(0, 1).val.str, host.first.buffer.data());
  EXPECT_EQ(view(0, 1).castValue<std::string>(), "first");
  EXPECT_EQ(view(0, 2).castValue<double>(), -3);
  EXPECT_EQ(view(1, 0).xltype, xltypeErr);
  EXPECT_EQ(view(1, 0).val.err, xlerrDiv0);
  // Here the source code was 0x1002: the host's bit is dropped and the kit's set, so the copy can
  // be released without the host.
  EXPECT_EQ(view(1, 1).xltype, 0x4002);
  EXPECT_EQ(view(1, 1).castValue<std::string>(), "a longer second text");
  EXPECT_EQ(view(1, 2).xltype, xltypeBool);
  // The copied texts inside the copy are released with it (the leak checker sees to that).
  copy.reset();
  EXPECT_EQ(copy.xltype, xltypeMissing);
}

TEST(CopyAssignment, CopiesStringsByTheirCountedCharacters) {
  HostText host("counted");
  // The buffer still holds all of "counted", but the count byte now says 3. The copy must follow
  // the count, which gives "cou".
  host.buffer[0] = 3;
  const xlOper4 source = hostString(host, 0);
  xlOper4 copy;
  copy = source;
  EXPECT_EQ(copy.xltype, 0x4002);
  EXPECT_EQ(copy.castValue<std::string>(), "cou");
}

TEST(CopyAssignment, CopiesOtherValuesWithTheirWholeCode) {
  xlOper4 source(xlError{xlerrRef});
  xlOper4 copy(3.0);
  copy = source;
  EXPECT_EQ(copy.xltype, xltypeErr);
  EXPECT_EQ(copy.val.err, xlerrRef);

  xlOper4 flagged(4.0);
  // A number has no memory to own, yet its ownership bit is carried over unchanged, giving 0x4001.
  flagged.xltype = xltypeNum | xlbitDLLFree;
  copy = flagged;
  EXPECT_EQ(copy.xltype, xltypeNum | xlbitDLLFree);
  EXPECT_EQ(copy.val.num, 4.0);

  xlOper4 self("self");
  const xlOper4& alias = self;
  // Releasing the target first would destroy the very text that is about to be copied.
  self = alias;
  EXPECT_EQ(self.castValue<std::string>(), "self");
}

TEST(CopyAssignment, FromAnElementOfItself) {
  xlOper4 array;
  array.resize(1, 2);
  static_cast<xlOper4*>(array.val.array.lparray)[1] = xlOper4("inside");
  // The source lies inside the array being replaced, so its text has to be copied before the old
  // elements are released.
  array = array.get<ConstCellMatrixRef>()(0, 1);
  EXPECT_EQ(array.xltype, 0x4002);
  EXPECT_EQ(array.castValue<std::string>(), "inside");
}

TEST(CopyConstruction, IsDeepToo) {
  const xlOper4 text("shared?");
  xlOper4 copy(text);
  EXPECT_NE(copy.val.str, text.val.str);
  EXPECT_EQ(copy.castValue<std::string>(), "shared?");

  xlOper4 moved(std::move(copy));
  EXPECT_EQ(moved.castValue<std::string>(), "shared?");
  // The source of a move is left missing, so only one of the two values still has a text to
  // release.
  EXPECT_EQ(copy.xltype, xltypeMissing);
}

TEST(ResultSlot, HoldsValueErrorUntilSomethingIsStored) {
  xlOper4* slot = resultSlot();
  EXPECT_EQ(slot->xltype, xltypeErr);
  EXPECT_EQ(slot->val.err, xlerrValue);
  // The address stays the same from call to call. A stored result therefore outlives the function
  // that returned it, but the next result on this thread takes its place.
  EXPECT_EQ(resultSlot(), slot);

  EXPECT_EQ(returnText("answer"), slot);
  EXPECT_EQ(slot->xltype, 0x4002);
  EXPECT_EQ(slot->castValue<std::string>(), "answer");
  xlAutoFree(slot);
  EXPECT_EQ(slot->xltype, xltypeMissing);

  EXPECT_EQ(returnError(xlerrNum), slot);
  EXPECT_EQ(slot->xltype, xltypeErr);
  EXPECT_EQ(slot->val.err, xlerrNum);

  HostArray host;
  // The slot gets a deep copy, so the returned array does not depend on the host's elements.
  EXPECT_EQ(returnValue(host.value), slot);
  EXPECT_EQ(slot->xltype, 0x4040);
  EXPECT_EQ(slot->get<ConstCellMatrixRef>()(1, 1).castValue<std::string>(), "a longer second text");
  xlAutoFree(slot);
  EXPECT_EQ(slot->xltype, xltypeMissing);
}

TEST(ResultSlot, IsOnePerThread) {
  xlOper4* mine = returnText("main thread");
  xlOper4* theirs = nullptr;
  // The release happens inside the thread, while its slot is certain to exist.
  std::thread other([&] {
    theirs = returnError(xlerrNA);
    xlAutoFree(theirs);
  });
  other.join();
  // Only the addresses are compared: the other thread has ended, so its slot must not be read any
  // more.
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(mine->castValue<std::string>(), "main thread");
  xlAutoFree(mine);
}

TEST(XlAutoFree, ReleasesAKitOwnedArrayAndLeavesItMissing) {
  xlOper4* slot = resultSlot();
  slot->resize(22, 62);
  auto* elements = static_cast<xlOper4*>(slot->val.array.lparray);
  // Row-major storage lets one flat index reach all 22 × 62 = 1364 elements.
  for (int k = 0; k < 22 * 62; ++k) {
    elements[k] = xlOper4(static_cast<double>(k));
  }
  xlAutoFree(slot);
  EXPECT_EQ(slot->xltype, xltypeMissing);
  EXPECT_EQ(slot->val.array.lparray, nullptr);
  xlAutoFree(slot);  // a second call finds nothing to release
  xlAutoFree(nullptr);
  EXPECT_EQ(slot->xltype, xltypeMissing);
}

TEST(XlAutoFree, LeavesHostMemoryAlone) {
  HostText host("not ours");
  xlOper4 value = hostString(host, xlbitXLFree);
  // Where reset raises for host memory, xlAutoFree passes over it silently and leaves code and
  // pointer in place.
  xlAutoFree(&value);
  EXPECT_EQ(value.xltype, xltypeStr | xlbitXLFree);
  value.xltype = xltypeMissing;
}

TEST(WorksheetGuard, TurnsWhatEscapesIntoTheCellsValue) {
  xlOper4* result = guardWorksheetFunction([] { return returnText("fine"); });
  EXPECT_EQ(result->castValue<std::string>(), "fine");
  xlAutoFree(result);  // as the host does once it has read the text

  // A kit refusal shows as the value error, without its message. The lambda names its return type
  // because it has no return statement from which a pointer type could be deduced.
  result = guardWorksheetFunction([]() -> xlOper4* { PONTIX_RAISE("f", "kit refusal"); });
  EXPECT_EQ(result->xltype, xltypeErr);
  EXPECT_EQ(result->val.err, xlerrValue);

  // A standard exception puts its what() text into the cell, line break included. That text is
  // kit-owned and must be released like an ordinary result.
  result = guardWorksheetFunction([]() -> xlOper4* { throw std::runtime_error("core failure\n"); });
  EXPECT_EQ(result->xltype, 0x4002);
  EXPECT_EQ(result->castValue<std::string>(), "core failure\n");
  xlAutoFree(result);

  // A thrown xlError picks the cell's error itself: its code arrives unchanged.
  result = guardWorksheetFunction([]() -> xlOper4* { throw xlError{xlerrNA}; });
  EXPECT_EQ(result->xltype, xltypeErr);
  EXPECT_EQ(result->val.err, xlerrNA);

  // Whatever has no more specific treatment, such as a thrown int, ends as the value error, so
  // nothing gets past the guard.
  result = guardWorksheetFunction([]() -> xlOper4* { throw 42; });
  EXPECT_EQ(result->xltype, xltypeErr);
  EXPECT_EQ(result->val.err, xlerrValue);
  EXPECT_EQ(result, resultSlot());
}

}  // namespace
