// Makes a saved liveries scan (LiveriesScanned.xml) from a short readable list:
//   liveries_maker <list.txt> <LiveriesScanned.xml>
// One livery a line: airline; type; title[; registration[; cargo]] (liveries/saved_scan_maker.h).

#include <exception>
#include <iostream>

#include "liveries/saved_scan_maker.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: liveries_maker <list.txt> <LiveriesScanned.xml>\n";
        return 2;
    }
    try {
        gf_makeSavedScan(argv[1], argv[2]);
    } catch (const std::exception& failure) {
        std::cerr << "liveries_maker: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
