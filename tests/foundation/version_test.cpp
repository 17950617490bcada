// Version texts and JSON objects, ordering, and SHA-256 digests.

#include "foundation/version.h"
#include "startup/sha256.h"
#include "tests/support/test_support.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The label becomes part of the test's name, so it must be unique and hold only characters
// GoogleTest accepts there; a version text with dots would not do.
struct VersionCase {
    const char* label;
    std::string text;
    Version expected;
};

// GoogleTest finds this overload by the argument's type and prints the label; without it a failure
// would show the struct's raw bytes.
void PrintTo(const VersionCase& value, std::ostream* out) { *out << value.label; }

class VersionFromText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionFromText, Reads)
{
    EXPECT_EQ(Version::fromText(GetParam().text), GetParam().expected) << GetParam().text;
}

// Dotted text must match from end to end, so a blank or "\r" around it gives the default version.
// Numbers are taken in order, and the first one that cannot be read stops the reading: in
// JsonMinorText the minor is a string, so the valid patch 3 is dropped too and 11.0.0 remains. A
// fraction is cut off, not rounded: 10.9 reads as 10.
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionFromText,
    ::testing::Values(
        VersionCase{"Dotted", "10.8.2", {10, 8, 2}},
        VersionCase{"AnySeparator", "10-8-2", {10, 8, 2}},
        VersionCase{"Empty", "", {}},
        VersionCase{"TwoParts", "10.8", {}},
        VersionCase{"TrailingWord", "10.8.2 beta", {}},
        VersionCase{"LeadingBlank", " 10.8.2", {}},
        VersionCase{"CarriageReturn", "10.8.2\r", {}},
        VersionCase{"MajorTooLarge", "99999999999.1.2", {}},
        VersionCase{"PatchTooLarge", "1.2.99999999999", {1, 2, 0}},
        VersionCase{"Json", R"({"major": 10, "minor": 9, "patch": 0})", {10, 9, 0}},
        VersionCase{"JsonWithChecksum", R"({"major":11,"minor":0,"patch":1,"sha256":"ab"})", {11, 0, 1}},
        VersionCase{"JsonFraction", R"({"major": 10.9, "minor": 2, "patch": 3})", {10, 2, 3}},
        VersionCase{"JsonMinorText", R"({"major": 11, "minor": "1", "patch": 3})", {11, 0, 0}},
        VersionCase{"JsonMissingPatch", R"({"major": 4, "minor": 5})", {4, 5, 0}},
        VersionCase{"JsonTooLarge", R"({"major": 1, "minor": 5000000000, "patch": 3})", {1, 0, 0}},
        VersionCase{"JsonHugeFloat", R"({"major": 1e300, "minor": 1, "patch": 1})", {}},
        VersionCase{"JsonNegative", R"({"major": -1, "minor": 2, "patch": 3})", {-1, 2, 3}},
        VersionCase{"JsonArray", "[10, 8, 2]", {}},
        VersionCase{"NotJson", "{major: 10", {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(VersionText, IsThreeDecimalNumbers)
{
    // The number is written out here and in the order test below, so raising programVersion means
    // changing both.
    EXPECT_EQ(programVersion.toString(), "10.8.2");
    EXPECT_EQ((Version{0, 0, 0}.toString()), "0.0.0");
    EXPECT_EQ(Version::fromText(programVersion.toString()), programVersion);
}

TEST(VersionOrder, ComparesNumbersPartByPart)
{
    // Compared as texts, "10.9.9" would come after "10.10.0"; the parts must be compared as
    // numbers.
    EXPECT_GT(Version::fromText("10.10.0"), Version::fromText("10.9.9"));
    EXPECT_GT((Version{11, 0, 0}), (Version{10, 99, 99}));
    EXPECT_LT((Version{10, 8, 1}), programVersion);
    EXPECT_EQ((Version{10, 8, 2}), programVersion);
}

struct DigestCase {
    std::string bytes;
    const char* digest;
};

TEST(Sha256, MatchesPublishedDigests)
{
    // Padding adds at least 9 bytes, a marker and an 8-byte length, to fill 64-byte blocks. So 55
    // + 9 = 64 fits one block, 56 needs a second, and 119 + 9 = 128 fills exactly two.
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the padding fits, just fails to fit, and fills a block of its own.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {std::string(119, 'x'), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
    };
    // Only the size is printed on failure, as one input is a million bytes long.
    for (const auto& [bytes, digest] : cases)
        EXPECT_EQ(gf_sha256Hex(bytes), digest) << bytes.size() << " bytes";
}

TEST(Sha256, OfAFileEqualsThatOfItsBytes)
{
    testing_support::TempFolder folder;
    std::string bytes;
    // Since 7 is odd, the low byte of i * 7 runs through all 256 values before it repeats, so the
    // file holds zero bytes and line ends that a text-mode read could alter or stop at.
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>(i * 7);
    testing_support::writeFile(folder.path() / "file", bytes);
    EXPECT_EQ(gf_fileSha256Hex(folder.path() / "file"), gf_sha256Hex(bytes));
    // A file that cannot be read gives no value, which keeps it apart from an empty one, whose
    // bytes do have a digest.
    EXPECT_FALSE(gf_fileSha256Hex(folder.path() / "missing").has_value());
}

} // namespace
