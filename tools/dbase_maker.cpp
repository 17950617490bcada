// Makes the download server's database archive from its readable source:
//   dbase_maker <source.xml> <dbase.zip>
// The source has the database file's layout with plain codes (runtime/sources/dbase_source.xml).

#include <exception>
#include <iostream>

#include "refdata/dbase_maker.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: dbase_maker <source.xml> <dbase.zip>\n";
        return 2;
    }
    try {
        gf_writeDbaseArchive(argv[1], argv[2]);
    } catch (const std::exception& failure) {
        std::cerr << "dbase_maker: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
