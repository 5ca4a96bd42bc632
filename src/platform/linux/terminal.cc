/*
 * Tells whether standard error or standard input is a terminal, via isatty.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace ririzuv {

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace ririzuv
