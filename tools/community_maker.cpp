// Makes a fake Community folder with an AI-traffic package from a short readable list:
//   community_maker <list.txt> <Community folder> <package name>
// One livery a line: airline; type; title[; registration[; cargo]] (liveries/saved_scan_maker.h).
// Each type becomes an aircraft model with one [fltsim.N] section per livery and a texture
// folder per livery; the aircraft.cfg files take the encodings 8-bit, UTF-8 with a byte-order
// mark and UTF-16 in turn (liveries/community_maker.h).

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "liveries/community_maker.h"
#include "liveries/saved_scan_maker.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: community_maker <list.txt> <Community folder> <package name>\n";
        return 2;
    }
    try {
        std::ifstream list(argv[1], std::ios::binary);
        if (!list)
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const std::string text{std::istreambuf_iterator<char>(list),
                               std::istreambuf_iterator<char>()};
        gf_makeTrafficPackage(argv[2], argv[3], gf_parseLiveryList(text));
    } catch (const std::exception& failure) {
        std::cerr << "community_maker: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
