// Prints the stored (scrambled) form of codes, one line each, as the server's files hold them:
//   code_encoder reg|airline|type <code>...
// The program restores them with the gf_decrypt... routines.

#include <exception>
#include <iostream>
#include <string_view>

#include "refdata/code_scrambling.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: code_encoder reg|airline|type <code>...\n";
        return 2;
    }
    const std::string_view kind = argv[1];
    std::string (*scramble)(std::string_view) = nullptr;
    if (kind == "reg")
        scramble = gf_scrambleRegcode;
    else if (kind == "airline")
        scramble = gf_scrambleAirline;
    else if (kind == "type")
        scramble = gf_scrambleType;
    else {
        std::cerr << "code_encoder: unknown kind \"" << kind << "\"\n";
        return 2;
    }
    try {
        for (int index = 2; index < argc; ++index)
            std::cout << scramble(argv[index]) << '\n';
    } catch (const std::exception& failure) {
        std::cerr << "code_encoder: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
