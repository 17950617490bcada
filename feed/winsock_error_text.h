#pragma once
// The text of a Winsock error number, used by every socket message of the program.

#include <string>

// "{} " with the code followed by its description, or by "Unknown errror code" for a code
// without one.
std::string gf_winsockErrorText(int code);
