// A plain-text picture of what the window's controls show, for end-to-end tests: the title, then
// one line per known control, "name<TAB>visible|hidden<TAB>text" (text with newlines as \n).
#pragma once

#include <string>

#include "form/form_view.h"

namespace ririzuv {

std::string FormDump(const FormView& view);
// Written to a temporary file beside `path` and renamed, so a reader never sees half of it.
bool WriteFormDump(const FormView& view, const std::string& path);

}  // namespace ririzuv
