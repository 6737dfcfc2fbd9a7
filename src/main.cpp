/*
 * Entry point: the whole program runs inside run_shell.
 */
#include "src/run_shell.h"

int main() { tavik::run_shell(); }
