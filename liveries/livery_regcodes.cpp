#include "liveries/livery_regcodes.h"

void gf_addInlineRegcodes() {}

void gf_applyRegcodeFiles() {}
