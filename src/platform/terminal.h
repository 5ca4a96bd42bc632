// Whether standard error is a terminal (progress lines are only drawn there), and whether
// standard input is one (questions are only asked there).
#pragma once

namespace ririzuv {

bool StderrIsTerminal();
bool StdinIsTerminal();

}  // namespace ririzuv
