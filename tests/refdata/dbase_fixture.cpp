/*
 * Builds a small database archive from plain XML sections and reads it back through gf_readDbase.
 * A DbaseSource holds the sections, gf_makeDbaseText puts their codes into stored form, and the
 * result is zipped under fixture. gf_archiveFetch then plays the part of the download and unpacks
 * the archive to the path the reader asks for. The paths start from the current working folder, so
 * a test must have set up that folder first.
 */
#include "tests/refdata/dbase_fixture.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <zip.h>

#include "foundation/log.h"
#include "refdata/dbase_maker.h"
#include "tests/support/test_support.h"

namespace refdata_test {

namespace {

// The archive is only read, so discarding it closes it with nothing to write back.
struct ZipClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string lf_entryText(zip_t* archive, zip_uint64_t index)
{
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) < 0)
        throw std::runtime_error("zip stat failed");
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(archive, index, 0));
    if (!file)
        throw std::runtime_error("zip open entry failed");
    std::string text(stat.size, '\0');
    // A short read and the -1 of an error both differ from the entry's size, so no partial text is
    // returned. An empty entry reads 0 of 0 bytes and gives an empty string.
    if (zip_fread(file.get(), text.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
        throw std::runtime_error("zip read failed");
    return text;
}

} // namespace

// Tests count on details here: A320 is both large and heavy, only A320 and B77W have wing spans,
// A388 and C56X carry blanks to be trimmed, and ZZZZ sits in an element that must be ignored. A
// change here shifts their expected lists and averages.
DbaseSource::DbaseSource()
    : sections_{
          {"aircrafts",
           R"(<aircrafts><aircraft types="A320,A20N,B738,B77W"/>)"
           R"(<aircraft types=" A388 , C56X,EC35,F16,C172,CRJ9"/><other types="ZZZZ"/></aircrafts>)"},
          {"high_performance", R"(<high_performance><hpf types="F16"/></high_performance>)"},
          {"heavy", R"(<heavy><hvy types="B77W,A388,A320"/></heavy>)"},
          {"large", R"(<large><lar types="A320,A20N,B738,CRJ9"/></large>)"},
          {"buzjet", R"(<buzjet><bzj types="C56X"/></buzjet>)"},
          {"rotorcraft", R"(<rotorcraft><rot types="EC35"/></rotorcraft>)"},
          {"cargo_types", R"(<cargo_types><cargo_type types="B77W"/></cargo_types>)"},
          {"similar_types", R"(<similar_types><similar types="B738,A20N,A320"/>)"
                            R"(<similar types="B77W,A388"/></similar_types>)"},
          {"ICAO_airlines", R"(<ICAO_airlines><ICAO codes="DLH,CLH,BAW"/></ICAO_airlines>)"},
          {"cargo_operators", R"(<cargo_operators><ICAO codes="GEC"/></cargo_operators>)"},
          {"publishers", R"(<publishers><pub names="Aerosoft,aerosoft-"/></publishers>)"},
          {"wingspans", R"(<wingspans><wingspan type="A320" meters="35.8"/>)"
                        R"(<wingspan type="B77W" meters="64.8"/></wingspans>)"},
          {"fixes", R"(<fixes><fx wro="A320NEO" cor="A20N"/></fixes>)"},
          {"PVT_fixes", R"(<PVT_fixes><fx types="PVT"/></PVT_fixes>)"},
          {"simaddons20", R"(<simaddons20><simaddon20 arpts="EDDF"/></simaddons20>)"},
          {"thirdparties20",
           R"(<thirdparties20><thirdpartie20 pub="Aerosoft" arpts="EDDF1,LOWW2"/></thirdparties20>)"},
          {"thirdparties24",
           R"(<thirdparties24><thirdpartie24 pub="iniBuilds" arpts="KJFK1"/></thirdparties24>)"},
          {"dbase", R"(<dbase><db reg="D-AIPA" airl="DLH" type="A320" opr="DLH" cargo="0"/>)"
                    R"(<db reg="D-ALFA" airl="" type="B77W" opr="GEC" cargo="1"/></dbase>)"},
      }
{
}

DbaseSource& DbaseSource::set(std::string_view section, std::string text)
{
    const auto found =
        std::find_if(sections_.begin(), sections_.end(),
                     [section](const auto& entry) { return entry.first == section; });
    // A replaced section keeps its place in the file; a new one goes to the end.
    if (found == sections_.end())
        sections_.emplace_back(section, std::move(text));
    else
        found->second = std::move(text);
    return *this;
}

DbaseSource& DbaseSource::remove(std::string_view section)
{
    std::erase_if(sections_, [section](const auto& entry) { return entry.first == section; });
    return *this;
}

std::string DbaseSource::text() const
{
    std::string text = "<?xml version=\"1.0\"?>\n";
    for (const auto& [name, section] : sections_)
        text += section + "\n";
    return text;
}

DbaseFetch gf_archiveFetch(const std::filesystem::path& archive)
{
    // The path is captured by value, as the returned function outlives this call. An archive that
    // cannot be opened gives false, but an entry that cannot be read throws.
    return [archive](const std::filesystem::path& target) {
        int error = 0;
        std::unique_ptr<zip_t, ZipClose> zip(zip_open(archive.c_str(), ZIP_RDONLY, &error));
        if (!zip)
            return false;
        const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
        for (zip_int64_t index = 0; index < count; ++index) {
            const std::string name = zip_get_name(zip.get(), index, 0);
            // A name ending in '/' is a folder. The file entries all go to the same target, so the
            // archive is expected to hold one.
            if (!name.ends_with('/'))
                testing_support::writeFile(target, lf_entryText(zip.get(), index));
        }
        return true;
    };
}

bool gf_readDbaseFixture(const DbaseSource& source, std::string_view rawStoredText)
{
    const std::filesystem::path archive = std::filesystem::absolute("fixture") / "dbase.zip";
    // The raw text is added after the maker has run, so its codes stay as given. It follows the
    // source's sections, and the first section of a name counts, so remove the plain section
    // before passing a raw one.
    gf_writeSingleEntryZip(archive, "dbase.xml",
                           gf_makeDbaseText(source.text()) + std::string(rawStoredText));
    std::filesystem::create_directories("input");
    return gf_readDbase(gf_archiveFetch(archive));
}

std::string gf_closedLogText()
{
    gf_closeLog();
    return testing_support::readFile("Log.txt");
}

} // namespace refdata_test
