#include "parking/learned_save.h"

void gf_saveLearnedFile() {}
