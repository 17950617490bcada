/*
 * Checks that stored codes turn back into the registrations, airlines and types they were made
 * from, and that codes the stored form cannot hold are refused. The scramble functions make the
 * stored form and the decrypt functions restore it; refusals on the scramble side are
 * std::invalid_argument, those on the decrypt side are other exception types. The last test runs
 * the code_encoder program found beside the main executable and restores what it prints.
 */
#include "refdata/code_scrambling.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "foundation/log.h"
#include "tests/refdata/dbase_fixture.h"
#include "tests/support/test_support.h"

namespace {

TEST(CodeScrambling, RegistrationsRoundTripAndKeepTheirPlus)
{
    std::string everyCharacter;
    // '-' to 'z' is 78 characters, cut below into pieces of 24, the longest a registration can be
    // without a '+'. The last piece starts at 54, so it is full length too and overlaps the third.
    for (char c = '-'; c <= 'z'; ++c)
        everyCharacter += c;
    const std::string longest(24, 'Z');
    for (const std::string& plain :
         {std::string("D-AIPA"), std::string("N123AB"), std::string("G+ABCD"),
          std::string("+EI-DCL+"), longest, longest + "++", everyCharacter.substr(0, 24),
          everyCharacter.substr(24, 24), everyCharacter.substr(48, 24), everyCharacter.substr(54),
          std::string()}) {
        const std::string stored = gf_scrambleRegcode(plain);
        EXPECT_EQ(stored.size(), plain.size());
        EXPECT_EQ(gf_decryptRegcode(stored), plain) << plain;
        for (std::size_t p = 0; p < plain.size(); ++p)
            EXPECT_EQ(stored[p] == '+', plain[p] == '+') << plain;
        EXPECT_EQ(stored.find(','), std::string::npos);
    }
    // The characters after a '+' use the offsets of their own positions.
    EXPECT_EQ(gf_scrambleRegcode("+AB").substr(1), gf_scrambleRegcode("XAB").substr(1));
    // A and B stand at positions 0 and 1 on the left but at 1 and 2 on the right, so their stored
    // forms differ.
    EXPECT_NE(gf_scrambleRegcode("AB").substr(0, 2), gf_scrambleRegcode("+AB").substr(1));
}

TEST(CodeScrambling, RegistrationBeyondTheKeyTableFails)
{
    EXPECT_THROW(gf_decryptRegcode(std::string(25, 'A')), std::out_of_range);
    // A '+' is kept as it is and needs no key, so it may stand beyond the 24th position.
    EXPECT_NO_THROW(gf_decryptRegcode(std::string(24, 'A') + "+"));
    EXPECT_THROW(gf_scrambleRegcode(std::string(25, 'A')), std::invalid_argument);
    EXPECT_THROW(gf_scrambleRegcode("D AIPA"), std::invalid_argument);
}

TEST(CodeScrambling, AirlinesOfSixAndThreeCharacters)
{
    testing_support::ProgramFolders folders;
    gf_openLog();
    for (const char* plain : {"DLH", "BAW", "FDX", "-9z"}) {
        const std::string stored = gf_scrambleAirline(plain);
        ASSERT_EQ(stored.size(), 6u);
        EXPECT_EQ(gf_decryptAirline(stored), plain);
    }
    // Three stored characters are taken as a plain airline and logged; an airline restored from
    // six characters gives no such line.
    EXPECT_EQ(gf_decryptAirline("KLM"), "KLM");
    EXPECT_EQ(gf_decryptAirline(""), "");
    const std::string log = refdata_test::gf_closedLogText();
    EXPECT_NE(log.find("===> Unencrypted airline KLM in decrypt airl?"), std::string::npos);
    EXPECT_EQ(log.find("Unencrypted airline DLH"), std::string::npos);
}

TEST(CodeScrambling, AirlineLengthErrors)
{
    // Lengths 0, 3 and 6 are the ones accepted, so the lengths around them are tried.
    for (const char* stored : {"A", "AB", "ABCD", "ABCDE", "ABCDEFG"}) {
        try {
            gf_decryptAirline(stored);
            ADD_FAILURE() << stored;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "decrypt airl \"" + std::string(stored) + "\" error");
        }
    }
    EXPECT_THROW(gf_scrambleAirline("DLHX"), std::invalid_argument);
    EXPECT_THROW(gf_scrambleAirline("D,H"), std::invalid_argument);
}

TEST(CodeScrambling, TypesOfTwoToFourCharacters)
{
    for (const char* plain : {"B06", "R44", "S76", "F16", "A320", "B77W", "A20N", "E2", "zz"}) {
        const std::string stored = gf_scrambleType(plain);
        EXPECT_EQ(stored.size(), std::string(plain).size());
        EXPECT_EQ(gf_decryptType(stored), plain);
    }
    EXPECT_EQ(gf_decryptType(""), "");
    // Longer stored codes give two characters from their first two positions.
    EXPECT_EQ(gf_decryptType(gf_scrambleType("AB") + "XYZ"), "AB");
    // One and five characters lie just outside the two to four that can be stored.
    EXPECT_THROW(gf_scrambleType("A"), std::invalid_argument);
    EXPECT_THROW(gf_scrambleType("A320N"), std::invalid_argument);
}

TEST(CodeScrambling, OneCharacterTypeIsAnError)
{
    try {
        gf_decryptType("Q");
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "stored type code \"Q\" has one character");
    }
}

TEST(CodeScrambling, EncoderToolPrintsStoredForms)
{
    testing_support::TempFolder folder;
    const auto output = folder.path() / "out.txt";
    const std::string tool =
        std::filesystem::path(MORVANE_EXECUTABLE).parent_path() / "code_encoder";
    ASSERT_EQ(std::system((tool + " type A320 B738 > " + output.string()).c_str()), 0);
    const auto lines = testing_support::readLines(output);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(gf_decryptType(lines[0]), "A320");
    EXPECT_EQ(gf_decryptType(lines[1]), "B738");
    // A refused code must show in the exit status. The redirection sends the tool's error output
    // to the file rather than among the test's own; overwriting the file is fine, as lines was
    // filled before.
    EXPECT_NE(std::system((tool + " airline DLHX > " + output.string() + " 2>&1").c_str()), 0);
}

} // namespace
