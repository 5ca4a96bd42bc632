// Whether standard error is a terminal (progress lines are only drawn there).
#pragma once

namespace ririzuv {

bool StderrIsTerminal();

}  // namespace ririzuv
