/*
 * Defines the single display record shared by the window and other threads.
 */
#include "shell/window_state.h"

WindowState windowState;
