// Makes a BGL file of add-on airports, in the record layout the add-on airport scan reads, from
// a short readable description:
//   bgl_maker <description.txt> <file.bgl>
// One item a line: airport, helipad and parking lines (airportdata/bgl_maker.h).

#include <exception>
#include <iostream>

#include "airportdata/bgl_maker.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: bgl_maker <description.txt> <file.bgl>\n";
        return 2;
    }
    try {
        gf_makeBglFile(argv[1], argv[2]);
    } catch (const std::exception& failure) {
        std::cerr << "bgl_maker: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
