/*
 * Hands the run to gf_processStart, whose result becomes the exit code.
 */
#include "shell/process_start.h"

int main() { return gf_processStart(); }
