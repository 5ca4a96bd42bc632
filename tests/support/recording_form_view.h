// Tests look at the window's state through the same headless FormView the console monitor uses.
#pragma once

#include "monitor/form_state_view.h"

namespace ririzuv::testing {

using RecordingFormView = FormStateView;

}  // namespace ririzuv::testing
